#!/bin/sh
# Update-engine benchmarks, each a ratio against standard tools measured in the same run, from
# the medians of RUNS runs taken in turn (A B A B ...), because a shared machine varies a lot:
#   1. full check of ~400 MB in a few dozen files (warm cache) against md5sum of the same files
#   2. download of one 120 MB semi-compressible file against
#      `curl URL | lbzip2 -dc -n$(nproc) | md5sum` and `curl URL | bzip2 -dc | md5sum`
#   3. fresh install of a mixed ~200 MB client (one big file, dozens of medium ones, 2,000
#      small ones) against all its published streams concatenated and decoded once by
#      `bzip2 -dc | md5sum` (pure one-core decoding, no per-file cost)
#   4. 10,000 small files against one file of the same total compressed size, and against
#      the bare cost of creating them (`tar x` of the same files, then one flush)
#   5. peak resident memory of the launcher during 3
# The server is PHP's built-in server with the real download.php.
#   bench/engine.sh [SCALE]   (SCALE 1 = the sizes above; 0.25 for a quick look; RUNS=5)
set -eu
cd "$(dirname "$0")/.."
scale=${1:-1}
runs=${RUNS:-5}
bin=$(bench/build.sh)
work=$(mktemp -d "${TMPDIR:-/tmp}/engine-bench.XXXXXX")
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

. bench/alternate.sh
ratio() { awk -v a="$(cat "$work/$1.a")" -v b="$(cat "$work/$1.b")" 'BEGIN { printf "%.2f s against %.2f s: %.2fx", b, a, a / b }'; }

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
# What a fresh install starts from: the launcher alone.
fresh() { echo "find '$1' -mindepth 1 ! -name launcher -delete"; }

echo "== 1. Full check against md5sum"
mkdir -p "$work/check"
per=$(mb 10)
for i in $(seq 1 40); do head -c "$per" /dev/urandom >"$work/check/file$i.bin"; done
setup "$work/check" check "$work/check-player"
cp "$work/check/"*.bin "$work/check-player/"
cat "$work/check/"*.bin >/dev/null
"$work/check-player/launcher" --headless >/dev/null   # saves the list: later runs are quick
alternate check true "md5sum '$work/check/'*.bin" true \
  "'$work/check-player/launcher' --headless --full-check"

echo "== 2. One 120 MB file against lbzip2 and bzip2"
mkdir -p "$work/big"
part=$(mb 10)
for i in 1 2 3 4; do
  head -c "$part" /dev/urandom
  seq -f "row %g of the table; flags=0x00ff; name='item'" $((i * 1000000)) 20000000 | head -c "$part"
  head -c "$part" /dev/urandom | base64 -w 76 | head -c "$part"
done >"$work/big/big.dat"
setup "$work/big" big "$work/big-player"
cat "$work/www/big/big.dat.bz2" >/dev/null
alternate big-lbzip2 true "curl -s '$base/big/big.dat.bz2' | lbzip2 -dc -n$(nproc) | md5sum" \
  "$(fresh "$work/big-player")" "'$work/big-player/launcher' --headless"
alternate big-bzip2 true "curl -s '$base/big/big.dat.bz2' | bzip2 -dc | md5sum" \
  "$(fresh "$work/big-player")" "'$work/big-player/launcher' --headless"

echo "== 3. A mixed client against its streams decoded as one"
bench/make-client.sh "$(awk -v s="$scale" 'BEGIN { printf "%d", s * 160 }')" "$work/mixed"
head -c "$(mb 30)" /dev/urandom | base64 -w 76 >"$work/mixed/big.pak"
mkdir -p "$work/mixed/small"
small_mixed=$(awk -v s="$scale" 'BEGIN { printf "%d", s * 2000 }')
i=0
while [ $i -lt "$small_mixed" ]; do
  seq -f "entry %g" "$i" $((i + 200)) >"$work/mixed/small/s$i.txt"
  i=$((i + 1))
done
setup "$work/mixed" mixed "$work/mixed-player"
find "$work/www/mixed" -name '*.bz2' -exec cat {} + >"$work/mixed-streams.bz2"
alternate mixed true "bzip2 -dc '$work/mixed-streams.bz2' | md5sum" \
  "$(fresh "$work/mixed-player")" \
  "/usr/bin/time -f %M -a -o '$work/rss' '$work/mixed-player/launcher' --headless"
rss_kb=$(sort -n "$work/rss" | tail -n 1)

echo "== 4. 10,000 small files against one file of the same compressed size"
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
alternate small "$(fresh "$work/one-player")" "'$work/one-player/launcher' --headless" \
  "$(fresh "$work/small-player")" "'$work/small-player/launcher' --headless"
# What creating the files costs by itself: the same files unpacked from a plain tar archive,
# then flushed to the disk once, as the launcher flushes a batch.
tar cf "$work/small.tar" -C "$work/small" .
alternate small-floor "rm -rf '$work/unpacked'; mkdir '$work/unpacked'" \
  "tar xf '$work/small.tar' -C '$work/unpacked' && sync -f '$work/unpacked'" \
  "$(fresh "$work/small-player")" "'$work/small-player/launcher' --headless"

cores=$(nproc)
echo
echo "cores: $cores, medians of $runs runs taken in turn"
echo "1. full check of 400 MB, launcher against md5sum: $(ratio check) (goal: at least 1.8x)"
echo "2. one 120 MB file, launcher against curl|lbzip2 -n$cores|md5sum: $(ratio big-lbzip2) (goal: at least 0.9x)"
echo "   launcher against curl|bzip2|md5sum: $(ratio big-bzip2) (goal: at least 1.8x on two cores)"
echo "3. mixed client, launcher against its streams through bzip2 -dc|md5sum: $(ratio mixed) (goal: at least 1.6x)"
echo "4. $small small files against one file of their compressed size: $(ratio small) (goal: at least 0.85x)"
echo "   against unpacking them from a plain tar and flushing the disk once: $(ratio small-floor)"
awk -v k="$rss_kb" -v c="$cores" 'BEGIN {
  printf "5. peak resident memory during 3: %.1f MB (goal: at most %d MB)\n", k / 1000, 64 + 16 * c }'
