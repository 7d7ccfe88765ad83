#!/bin/sh
# Publish benchmark, ratios from one run:
# 1. launcher-publish of a generated client of about SIZE_MB (a few hundred files, compressible
#    and random data) against `bzip2 -9` of the same files one after another, and a republish of
#    the unchanged tree against the fresh publish;
# 2. launcher-publish of a client that is one file of BIG_MB (random, repetitive and text-like
#    data by turns) against `lbzip2 -9` on every core and `bzip2 -9`: one big file must not
#    publish at the speed of one core.
#   bench/publish.sh [SIZE_MB [BIG_MB]]    (defaults 500 and 500)
set -eu
cd "$(dirname "$0")/.."
size_mb=${1:-500}
big_mb=${2:-500}
bin=$(bench/build.sh)
work=$(mktemp -d "${TMPDIR:-/tmp}/publish-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

echo "Generating a client of about $size_mb MB in $work/client ..."
client="$work/client"
mkdir -p "$client"
total=0
i=0
budget=$((size_mb * 1000000))
while [ "$total" -lt "$budget" ]; do
  folder="$client/data$((i % 12))/sub$((i % 5))"
  mkdir -p "$folder"
  # Sizes from 20 KB to about 4 MB, and every 60th file 24 MB.
  size=$(( (i * 7919 % 4000 + 20) * 1000 ))
  [ $((i % 60)) -eq 59 ] && size=24000000
  case $((i % 3)) in
    0) head -c "$size" /dev/urandom >"$folder/file$i.bin" ;;                 # random
    1) seq -f "row %g of a game data table; flags 0x00ff; name = 'item'" "$i" 10000000 |
         head -c "$size" >"$folder/file$i.txt" ;;                                # repetitive
    2) head -c $((size * 3 / 4)) /dev/urandom | base64 -w 76 |
         head -c "$size" >"$folder/file$i.b64" ;;                                # text-like
  esac
  total=$((total + size))
  i=$((i + 1))
done
files=$(find "$client" -type f | wc -l)
echo "$files files, $(du -sm "$client" | cut -f1) MB"
find "$client" -type f -exec cat {} + >/dev/null   # warm the cache for both sides

mkdir -p "$work/bzip2"
start=$(now)
find "$client" -type f | while read -r f; do
  bzip2 -9 -c "$f" >"$work/bzip2/$(basename "$f").bz2"
done
t_bzip2=$(elapsed "$start" "$(now)")

start=$(now)
"$bin/tools/publish/launcher-publish" "$client" "$work/out" >/dev/null
t_publish=$(elapsed "$start" "$(now)")

start=$(now)
"$bin/tools/publish/launcher-publish" "$client" "$work/out" >/dev/null
t_republish=$(elapsed "$start" "$(now)")

cores=$(nproc)
echo "cores:                  $cores"
echo "bzip2 -9, one by one:   ${t_bzip2} s"
echo "launcher-publish:       ${t_publish} s"
echo "republish, unchanged:   ${t_republish} s"
awk -v b="$t_bzip2" -v p="$t_publish" -v r="$t_republish" 'BEGIN {
  printf "speed-up over bzip2:    %.2fx (goal: at least 1.8x on two cores)\n", b / p
  printf "republish / publish:    %.1f%% (goal: at most 5%%)\n", 100 * r / p
}'

echo
echo "Generating a client of one file of $big_mb MB in $work/big ..."
rm -rf "$work/bzip2" "$work/out"
big="$work/big"
mkdir -p "$big/data"
chunk=4000000
i=0
while [ $((i * chunk)) -lt $((big_mb * 1000000)) ]; do
  case $((i % 3)) in
    0) head -c "$chunk" /dev/urandom ;;
    1) seq -f "row %g of a game data table; flags 0x00ff; name = 'item'" "$i" 10000000 |
         head -c "$chunk" ;;
    2) head -c $((chunk * 3 / 4)) /dev/urandom | base64 -w 76 | head -c "$chunk" ;;
  esac
  i=$((i + 1))
done | head -c $((big_mb * 1000000)) >"$big/data/world.pak"
cat "$big/data/world.pak" >/dev/null   # warm the cache

# Compresses every file of the big client with the given command, as launcher-publish would.
compress_each() {
  find "$big" -type f | while read -r f; do
    "$@" -c "$f" >"$work/each.bz2"
  done
}
start=$(now)
compress_each lbzip2 -9 -n"$cores"
t_lbzip2=$(elapsed "$start" "$(now)")
start=$(now)
compress_each bzip2 -9
t_bzip2_big=$(elapsed "$start" "$(now)")
start=$(now)
"$bin/tools/publish/launcher-publish" "$big" "$work/big-out" >/dev/null
t_publish_big=$(elapsed "$start" "$(now)")

echo "lbzip2 -9 -n$cores:           ${t_lbzip2} s"
echo "bzip2 -9:               ${t_bzip2_big} s"
echo "launcher-publish:       ${t_publish_big} s"
awk -v l="$t_lbzip2" -v b="$t_bzip2_big" -v p="$t_publish_big" 'BEGIN {
  printf "speed / lbzip2:         %.2fx (goal: at least 0.9x)\n", l / p
  printf "speed-up over bzip2:    %.2fx (goal: at least 1.8x on two cores)\n", b / p
}'
