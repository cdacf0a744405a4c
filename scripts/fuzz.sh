#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [build-folder] [seconds-per-target]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-fuzz}
seconds=${2:-30}
"$root/scripts/setup.sh"
CC=clang CXX=clang++ DV_TARGET=dv_fuzz_all "$root/scripts/build.sh" "$build" -DDV_BUILD_FUZZ=ON -DDV_BUILD_TESTS=OFF -DDV_BUILD_BENCH=OFF
shopt -s nullglob
targets=("$build"/fuzz/*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets"
  exit 0
fi
for t in "${targets[@]}"; do
  [ -x "$t" ] || continue
  name=$(basename "$t")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds="$root/tests/fuzz-seeds/$name"
  echo "-- $name for ${seconds}s"
  if [ -d "$seeds" ]; then
    "$t" -max_total_time="$seconds" -print_final_stats=1 "$corpus" "$seeds"
  else
    "$t" -max_total_time="$seconds" -print_final_stats=1 "$corpus"
  fi
done
