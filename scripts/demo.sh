#!/usr/bin/env bash
# Installs what is missing, builds, and starts the viewer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$build" -DDV_BUILD_TESTS=ON
exec "$build/bin/tarvex"
