#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (one ctest test per GoogleTest test).
# Usage: scripts/test.sh [--fast] [build-folder] [extra cmake options...]
#   --fast          only the tests labelled unit (no simulator, no Qt)
#   DV_CTEST_ARGS   more ctest arguments (a label to leave out, a -E pattern, ...)
#   DV_TARGET       build one target instead of all (scripts/build.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
select=()
if [ "${1:-}" = "--fast" ]; then
  select=(-L '^unit$')
  shift
fi
build=${1:-$root/build}
shift || true
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$build" "$@"
cd "$build"
# shellcheck disable=SC2086 # DV_CTEST_ARGS is a list of words
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "${select[@]}" ${DV_CTEST_ARGS:-}
