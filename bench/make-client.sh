#!/bin/sh
# Generates a client folder of about SIZE_MB megabytes for the download benchmarks: files from
# 50 KB to 5 MB, every 15th of 16 MB, half random (incompressible), half repetitive text.
#   bench/make-client.sh SIZE_MB FOLDER
set -eu
budget=$(($1 * 1000000))
dir=$2
i=0
total=0
while [ "$total" -lt "$budget" ]; do
  size=$(( (i * 7919 % 5000 + 50) * 1000 ))
  [ $((i % 15)) -eq 14 ] && size=16000000
  mkdir -p "$dir/d$((i % 6))"
  if [ $((i % 2)) -eq 0 ]; then
    head -c "$size" /dev/urandom >"$dir/d$((i % 6))/f$i.bin"
  else
    seq -f "row %g of the table; flags=0x00ff; name='item'" "$i" 20000000 | head -c "$size" \
      >"$dir/d$((i % 6))/f$i.txt"
  fi
  total=$((total + size))
  i=$((i + 1))
done
