#!/usr/bin/env bash
# Fails when a C or C++ file of the tree is not formatted as .clang-format says.
# Every tracked C/C++ file is built by CI (programs, kernel, tools, tests, benchmarks, fuzz
# targets), so every tracked file is checked. Uses Debian's clang-format 14, the version
# the tree was formatted with; another version may format differently.
# Usage: scripts/check-format.sh [files...]   (default: every tracked C/C++ file)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
format=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$format" ]; then
  echo "check-format: clang-format not found (scripts/setup.sh installs it)" >&2
  exit 2
fi
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -d '' files < <(git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
fi
if printf '%s\0' "${files[@]}" | xargs -0 -r -n 64 -P "$(nproc)" "$format" --dry-run --Werror; then
  echo "format holds (${#files[@]} files)"
else
  echo "check-format: run clang-format -i on the files above" >&2
  exit 1
fi
