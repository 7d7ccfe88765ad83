#!/bin/sh
# Update-engine benchmarks, each a ratio against the standard tools measured in the same run:
#   1. full check of ~400 MB in a few dozen files (warm cache) against md5sum of the same files
#   2. download phase of a ~200 MB client over loopback against
#      `curl -s URL | bzip2 -dc | md5sum` of the same .bz2 files one after another
#   3. 10,000 small files against one file of the same total compressed size
#   4. peak resident memory of the launcher during benchmark 2
# The server is PHP's built-in server with the real download.php.
#   bench/engine.sh [SCALE]   (SCALE 1 = the sizes above; 0.25 for a quick look)
set -eu
cd "$(dirname "$0")/.."
scale=${1:-1}
bin=$(bench/build.sh)
work=$(mktemp -d "${TMPDIR:-/tmp}/engine-bench.XXXXXX")
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
mb() { awk -v s="$scale" -v m="$1" 'BEGIN { printf "%d", s * m * 1000000 }'; }

port=$(scripts/free-port.sh)
base="http://127.0.0.1:$port"
mkdir -p "$work/www"
php -S "127.0.0.1:$port" -t "$work/www" >/dev/null 2>&1 &
server=$!
until curl -s -o /dev/null "$base/"; do sleep 0.1; done

# Publishes client folder $1 as $base/$2/ and makes a launcher for it in $3.
setup() {
  "$bin/tools/publish/launcher-publish" "$1" "$work/www/$2" >/dev/null
  mkdir -p "$3"
  cp "$bin/src/launcher/launcher" "$3/launcher"
  "$bin/tools/skinwright/skinwright" settings set "$3/launcher" --base-url "$base/$2/" \
    --game-path game >/dev/null
}

echo "== 1. Full check against md5sum"
mkdir -p "$work/check"
per=$(mb 10)
for i in $(seq 1 40); do head -c "$per" /dev/urandom >"$work/check/file$i.bin"; done
setup "$work/check" check "$work/check-player"
cp "$work/check/"*.bin "$work/check-player/"
cat "$work/check/"*.bin >/dev/null
"$work/check-player/launcher" --headless >/dev/null   # saves the list: later runs are quick
start=$(now); md5sum "$work/check/"*.bin >/dev/null; t_md5=$(elapsed "$start" "$(now)")
start=$(now); "$work/check-player/launcher" --headless --full-check >/dev/null
t_check=$(elapsed "$start" "$(now)")

echo "== 2. Download phase against curl | bzip2 -dc | md5sum"
bench/make-client.sh "$(awk -v s="$scale" 'BEGIN { printf "%d", s * 200 }')" "$work/dl"
setup "$work/dl" dl "$work/dl-player"
find "$work/www/dl" -name '*.bz2' -exec cat {} + >/dev/null
start=$(now)
(cd "$work/www/dl" && find . -name '*.bz2' | sed 's|^\./||') | while read -r f; do
  curl -s "$base/dl/$f" | bzip2 -dc | md5sum >/dev/null
done
t_pipe=$(elapsed "$start" "$(now)")
start=$(now)
/usr/bin/time -f "%M" -o "$work/rss" "$work/dl-player/launcher" --headless >/dev/null
t_dl=$(elapsed "$start" "$(now)")
rss_kb=$(tail -n 1 "$work/rss")

echo "== 3. 10,000 small files against one file of the same compressed size"
mkdir -p "$work/small"
small=$(awk -v s="$scale" 'BEGIN { printf "%d", s * 10000 }')
for d in $(seq 0 99); do mkdir -p "$work/small/s$d"; done
i=0
while [ $i -lt "$small" ]; do
  head -c 1500 /dev/urandom >"$work/small/s$((i % 100))/f$i"
  i=$((i + 1))
done
setup "$work/small" small "$work/small-player"
compressed=$(find "$work/www/small" -name '*.bz2' -printf '%s\n' | awk '{ s += $1 } END { print s }')
mkdir -p "$work/one"
head -c "$compressed" /dev/urandom >"$work/one/one.bin"
setup "$work/one" one "$work/one-player"
start=$(now); "$work/small-player/launcher" --headless >/dev/null; t_small=$(elapsed "$start" "$(now)")
start=$(now); "$work/one-player/launcher" --headless >/dev/null; t_one=$(elapsed "$start" "$(now)")

echo
echo "cores: $(nproc)"
awk -v a="$t_md5" -v b="$t_check" 'BEGIN {
  printf "1. full check: md5sum %.2f s, launcher %.2f s: %.2fx (goal: at least 1.8x on two cores)\n", a, b, a / b }'
awk -v a="$t_pipe" -v b="$t_dl" -v mb="$(du -sm "$work/www/dl" | cut -f1)" 'BEGIN {
  printf "2. download of %d MB compressed: curl|bzip2|md5sum %.2f s, launcher %.2f s: %.2fx (goal: at least 0.95x)\n", mb, a, b, a / b }'
awk -v a="$t_one" -v b="$t_small" -v n="$small" 'BEGIN {
  printf "3. %d small files %.2f s, one file %.2f s: %.2fx (goal: at least 0.5x)\n", n, b, a, a / b }'
awk -v k="$rss_kb" 'BEGIN { printf "4. peak resident memory during 2: %.1f MB (goal: at most 64 MB)\n", k / 1000 }'
