#!/bin/sh
# Installs what is missing, builds and runs every test: once with AddressSanitizer and
# UndefinedBehaviorSanitizer, once without the Qt layers (LAUNCHER_GUI=OFF), which proves that
# the engine, the tools and their tests stand without Qt. Warnings are errors in both builds.
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/format.sh --check

jobs=$(nproc 2>/dev/null || echo 2)

run_build() {
  dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLAUNCHER_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" --parallel "$jobs"
  (cd "$dir" && ctest --output-on-failure --parallel "$jobs")
}

echo "== build with sanitizers"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
  run_build build/test-sanitize -DLAUNCHER_SANITIZE=ON -DLAUNCHER_GUI=ON
echo "== build without the Qt layers"
run_build build/test-nogui -DLAUNCHER_GUI=OFF
echo "== all tests passed"
