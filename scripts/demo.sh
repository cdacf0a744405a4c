#!/usr/bin/env bash
# Installs what is missing, builds, starts the recorder simulator with a few cameras and
# starts the viewer on a prepared configuration, so live video shows at once.
# Log in as "operator" with the password in DV_DEMO_PASSWORD (default "demo").
# Usage: scripts/demo.sh [build-folder]; DV_DEMO_CHANNELS sets the camera count (default 4).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$build" -DDV_BUILD_TESTS=ON

bin=$build/bin
demo=$build/demo
channels=${DV_DEMO_CHANNELS:-4}
mkdir -p "$demo"
chmod 700 "$demo"

# The passwords travel in files only readable by this user, never on a command line.
umask 077
printf '%s\n' "${DV_DEMO_PASSWORD:-demo}" > "$demo/operator.pw"
head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n' > "$demo/recorder.pw"
echo >> "$demo/recorder.pw"

# The demo's application folder: the build's programs and pictures, its own database.
for entry in "$bin"/*; do
  name=$(basename "$entry")
  [ "$name" = Database ] && continue
  ln -sfn "$entry" "$demo/$name"
done

sim_out=$demo/recorder-sim.out
"$bin/recorder-sim" --recorders 1 --channels "$channels" --codec h264 --size 352x288 --fps 15 \
  --user viewer --password-file "$demo/recorder.pw" --name Demo > "$sim_out" 2> "$demo/recorder-sim.err" &
sim=$!
stop_sim() { kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; }
trap stop_sim EXIT
trap 'exit 130' INT TERM

# The simulator prints its ports once its clips are made (the first run encodes them).
line=
for _ in $(seq 1 600); do
  line=$(grep -m1 '^recorder 1 ' "$sim_out" || true)
  [ -n "$line" ] && break
  if ! kill -0 "$sim" 2>/dev/null; then
    echo "recorder-sim stopped:" >&2
    cat "$demo/recorder-sim.err" >&2
    exit 1
  fi
  sleep 0.2
done
if [ -z "$line" ]; then
  echo "recorder-sim did not start in time" >&2
  exit 1
fi
address=$(sed -n 's/.* address \([^ ]*\).*/\1/p' <<< "$line")
transfer=$(sed -n 's/.* transfer-port \([0-9]*\).*/\1/p' <<< "$line")
http=$(sed -n 's/.* http-port \([0-9]*\).*/\1/p' <<< "$line")

"$bin/tarvex_demo_config" "$demo" "$bin/Database" operator "$demo/operator.pw" \
  "$address,$http,$transfer,$channels,viewer,$demo/recorder.pw"

echo "Log in as \"operator\" (password: \$DV_DEMO_PASSWORD, default \"demo\")."
"$bin/tarvex" --app-folder "$demo"
