#!/bin/sh
# Builds the optimised tools the benchmarks measure, in build/bench; prints that folder.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh >&2
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNCHER_TESTS=OFF \
  -DLAUNCHER_GUI=OFF >/dev/null
cmake --build build/bench --parallel "$(nproc)" >&2
echo "$PWD/build/bench"
