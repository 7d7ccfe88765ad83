#!/bin/sh
# Redraws the default skin: builds the generator (tools/skin-generator), draws every picture
# into this folder, encodes the animated start button's frames into strips with skinwright,
# and removes the frames.
set -eu
cd "$(dirname "$0")/../.."
out=resources/skin
cmake -S tools/skin-generator -B build/skin-generator -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/skin-generator >/dev/null
cmake -S . -B build/tools -G Ninja -DLAUNCHER_GUI=OFF -DLAUNCHER_TESTS=OFF >/dev/null
cmake --build build/tools --target skinwright >/dev/null
build/skin-generator/skin-generator "$out"
for language in en pt; do
  for state in up over; do
    frames="$out/pack/start-$state-$language"
    build/tools/tools/skinwright/skinwright strip "$frames.png" "$frames"/frame*.png
    rm -r "$frames"
  done
done
echo "Redrew the default skin in $out; look at $out/preview.png"
