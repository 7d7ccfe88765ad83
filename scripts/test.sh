#!/bin/sh
# Installs what is missing, builds and runs every test: once with AddressSanitizer and
# UndefinedBehaviorSanitizer, once with ThreadSanitizer, once without the Qt layers
# (LAUNCHER_GUI=OFF), which proves that the engine, the tools and their tests stand without Qt;
# then runs the fuzz targets for a bounded time. Warnings are errors in every build.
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

# The leak suppressions name functions of system libraries that have no frame pointers: only
# the slow unwinder sees those frames.
echo "== build with sanitizers"
ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 UBSAN_OPTIONS=print_stacktrace=1 \
LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
  run_build build/test-sanitize -DLAUNCHER_SANITIZE=address -DLAUNCHER_GUI=ON

# Every test without Qt: the update runs with their checker pool and user-interface thread, the
# tools, the headless launcher. Qt is not built for ThreadSanitizer, which therefore cannot see
# Qt's own locks and queued calls and reports every hand-over to Qt's thread as a race; the Qt
# tests run in the first build. The first report fails the test that made it.
echo "== build with ThreadSanitizer"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:history_size=4" \
  run_build build/test-thread -DLAUNCHER_SANITIZE=thread -DLAUNCHER_GUI=OFF

echo "== build without the Qt layers"
run_build build/test-nogui -DLAUNCHER_GUI=OFF

echo "== fuzz targets"
scripts/fuzz.sh
echo "== all tests passed"
