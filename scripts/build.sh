#!/usr/bin/env bash
# Configures (once) and builds one build folder with Ninja and ccache.
# Usage: scripts/build.sh [build-folder] [extra cmake options...]
# DV_JOBS limits parallel jobs; DV_TARGET builds one target instead of all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# Checkouts in other folders (CI clones) share the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja "$@"
elif [ $# -gt 0 ]; then
  cmake -S "$root" -B "$build" "$@"
fi
cmake --build "$build" --parallel "${DV_JOBS:-$(nproc)}" ${DV_TARGET:+--target "$DV_TARGET"}
