#!/bin/sh
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each one for a bounded time on a temporary copy of its seed corpus, so that the
# committed corpus never grows here. Any crash, leak, sanitizer report, broken invariant or hang
# fails the script; the input that did it is kept under <build>/artifacts/.
#   FUZZ_SECONDS  time per target (default 30)
#   FUZZ_BUILD    build folder (default build/fuzz)
#   scripts/fuzz.sh [TARGET...]   only these targets (names of fuzz/corpus/ folders)
set -eu
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-30}
build=${FUZZ_BUILD:-build/fuzz}
jobs=$(nproc 2>/dev/null || echo 2)

# -O1 keeps runs fast and stacks readable; Debug keeps assertions on. Only the engine, platform
# and skin layers are needed: no Qt, no tests.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS=-O1 -DCMAKE_CXX_FLAGS=-O1 \
  -DLAUNCHER_FUZZ=ON -DLAUNCHER_GUI=OFF -DLAUNCHER_TESTS=OFF -DLAUNCHER_WERROR=ON >/dev/null
cmake --build "$build" --target fuzz_targets --parallel "$jobs"

if [ $# -eq 0 ]; then
  for corpus in fuzz/corpus/*/; do
    set -- "$@" "$(basename "$corpus")"
  done
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$build/artifacts"

# Fuzzes one target; its output goes to $work/<target>.log.
fuzz_one() {
  target=$1
  mkdir "$work/$target"
  cp fuzz/corpus/"$target"/* "$work/$target/"
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/$target" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target-" "$work/$target" >"$work/$target.log" 2>&1
}

# Waits for the targets started last and reports each: its summary, or the end of its log.
failed=""
running=""
finish_running() {
  for entry in $running; do
    name=${entry#*:}
    if wait "${entry%%:*}"; then
      echo "== fuzz $name: $(grep -E '^Done ' "$work/$name.log")"
    else
      tail -n 120 "$work/$name.log" >&2
      failed="$failed $name"
    fi
  done
  running=""
}

# One libFuzzer process per core at a time.
echo "== fuzz $# targets for ${seconds}s each"
count=0
for target in "$@"; do
  if [ ! -x "$build/fuzz/$target" ] || [ ! -d "fuzz/corpus/$target" ]; then
    echo "fuzz: no target $target (each fuzz/corpus/ folder needs a launcher_fuzz_target)" >&2
    failed="$failed $target"
    continue
  fi
  fuzz_one "$target" &
  running="$running $!:$target"
  count=$((count + 1))
  if [ $((count % jobs)) -eq 0 ]; then
    finish_running
  fi
done
finish_running

if [ -n "$failed" ]; then
  echo "fuzz: failed:$failed (inputs in $build/artifacts/)" >&2
  exit 1
fi
echo "== every fuzz target ran clean"
