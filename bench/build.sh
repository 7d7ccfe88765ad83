#!/bin/sh
# Builds the optimised programs the benchmarks measure and prints their build folder:
# build/bench without the window, build/bench-gui with it (bench/build.sh gui).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh >&2
if [ "${1:-}" = gui ]; then
  dir=build/bench-gui
  gui=ON
else
  dir=build/bench
  gui=OFF
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNCHER_TESTS=OFF \
  -DLAUNCHER_GUI=$gui >/dev/null
cmake --build "$dir" --parallel "$(nproc)" >&2
echo "$PWD/$dir"
