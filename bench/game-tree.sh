#!/bin/sh
# The run's cost per file, on a real game's data: a game-data package of Debian's main archive
# (wesnoth-1.16-data: some 16,000 files, 200 MB), fetched with apt-get into a cache folder the
# first time and never committed. Ratios from the medians of RUNS runs taken in turn (A B A B),
# the reference tool's wall time over the launcher's, higher is better:
#   1. full check in the terminal against md5sum over the same files (warm cache)
#   2. fresh install in the terminal against its streams concatenated and decoded by
#      `lbzip2 -dc -n$(nproc) | md5sum`
#   3. quick check of the up-to-date tree against `find -type f` plus fetching the list
# Not run in CI: it needs the package and minutes.
#   bench/game-tree.sh            (RUNS=5; GAME_PACKAGE=another-data package; BENCH_CACHE=folder)
set -eu
cd "$(dirname "$0")/.."
runs=${RUNS:-5}
scale=1
package=${GAME_PACKAGE:-wesnoth-1.16-data}
cache=${BENCH_CACHE:-$HOME/.cache/launcher-bench}
bin=$(bench/build.sh)
work=$(mktemp -d "${TMPDIR:-/tmp}/game-tree-bench.XXXXXX")
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

. bench/alternate.sh
ratio() { awk -v a="$(cat "$work/$1.a")" -v b="$(cat "$work/$1.b")" 'BEGIN { printf "%.2f s against %.2f s: %.2fx", b, a, a / b }'; }

# The package, fetched once.
mkdir -p "$cache"
deb=$(find "$cache" -maxdepth 1 -name "${package}_*.deb" | head -n 1)
if [ -z "$deb" ]; then
  (cd "$cache" && apt-get download "$package" >&2)
  deb=$(find "$cache" -maxdepth 1 -name "${package}_*.deb" | head -n 1)
fi
dpkg-deb -x "$deb" "$work/tree"
# The files only: the package's own links are no part of a game client.
find "$work/tree" -type l -delete
files=$(find "$work/tree" -type f | wc -l)
bytes=$(du -sb "$work/tree" | cut -f1)
echo "== $package: $files files, $((bytes / 1000000)) MB"

port=$(scripts/free-port.sh)
base="http://127.0.0.1:$port"
mkdir -p "$work/www"
"$bin/tools/publish/launcher-publish" "$work/tree" "$work/www" >/dev/null
php -S "127.0.0.1:$port" -t "$work/www" >/dev/null 2>&1 &
server=$!
until curl -s -o /dev/null "$base/files.xml"; do sleep 0.1; done
player=$work/player
mkdir -p "$player"
cp "$bin/src/launcher/launcher" "$player/launcher"
"$bin/tools/skinwright/skinwright" settings set "$player/launcher" --base-url "$base/" \
  --game-path game >/dev/null
fresh="find '$player' -mindepth 1 ! -name launcher -delete"

echo "== 1. Full check against md5sum"
"$player/launcher" --headless >/dev/null   # installs, and saves the list: later runs are quick
(cd "$player" && find . -type f ! -name launcher ! -name data.dat -print0 >"$work/list0")
alternate check true "cd '$player' && xargs -0 md5sum <'$work/list0'" true \
  "'$player/launcher' --headless --full-check"

echo "== 2. Fresh install against lbzip2"
find "$work/www" -name '*.bz2' -exec cat {} + >"$work/streams.bz2"
alternate install true "lbzip2 -dc -n$(nproc) '$work/streams.bz2' | md5sum" \
  "$fresh" "'$player/launcher' --headless"

echo "== 3. Quick check against find and the list"
alternate quick true "find '$player' -type f >/dev/null && curl -s '$base/files.xml' >/dev/null" \
  true "'$player/launcher' --headless"

echo
echo "cores: $(nproc), medians of $runs runs taken in turn, $package ($files files)"
echo "1. full check, launcher against md5sum: $(ratio check) (goal: at least 1.8x)"
echo "2. fresh install, launcher against lbzip2 -dc -n$(nproc): $(ratio install) (goal: at least 1.1x)"
echo "3. quick check, launcher against find -type f and the list: $(ratio quick) (goal: at least 0.5x)"
