#!/bin/sh
# Formats the C++ sources with clang-format; with --check, only reports files that differ.
set -eu
cd "$(dirname "$0")/.."
files=$(git ls-files --cached --others --exclude-standard '*.cpp' '*.h' 2>/dev/null ||
  find src tools tests bench -name '*.cpp' -o -name '*.h')
[ -z "$files" ] && exit 0
if [ "${1:-}" = "--check" ]; then
  # shellcheck disable=SC2086
  clang-format --dry-run --Werror $files
else
  # shellcheck disable=SC2086
  clang-format -i $files
fi
