#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time, as many at
# once as there are cores to use. Undefined behaviour stops a target at once (the build
# does not recover), and whatever input made a target fail is kept as a reproducer.
# Usage: scripts/fuzz.sh [build-folder] [seconds-per-target]
# DV_FUZZ_JOBS: targets run side by side (default: the cores this process may use, at most 4).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-fuzz}
seconds=${2:-15}
jobs=${DV_FUZZ_JOBS:-$(nproc)}
[ "$jobs" -gt 4 ] && jobs=4
"$root/scripts/setup.sh"
CC=clang CXX=clang++ DV_TARGET=dv_fuzz_all "$root/scripts/build.sh" "$build" -DDV_BUILD_FUZZ=ON -DDV_BUILD_TESTS=OFF -DDV_BUILD_BENCH=OFF
shopt -s nullglob
targets=()
for t in "$build"/fuzz/*; do
  [ -x "$t" ] && targets+=("$t")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets"
  exit 0
fi
logs="$build/fuzz-logs"
artifacts="$build/fuzz-artifacts"
mkdir -p "$logs" "$artifacts"

run_one() {
  local t=$1 name corpus seeds
  name=$(basename "$t")
  corpus="$build/corpus/$name"
  seeds="$root/tests/fuzz-seeds/$name"
  mkdir -p "$corpus"
  [ -d "$seeds" ] || seeds=
  # -timeout: one input taking this long is a hang; the slowest targets take well under a second.
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$name-" "$corpus" $seeds >"$logs/$name.log" 2>&1; then
    echo "-- $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$logs/$name.log" | grep -o '[0-9]*$') inputs in ${seconds}s"
  else
    echo "-- $name FAILED (reproducer in $artifacts):"
    tail -n 60 "$logs/$name.log"
    return 1
  fi
}
export -f run_one
export build root seconds logs artifacts

echo "-- ${#targets[@]} targets, ${seconds}s each, $jobs at a time"
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}
