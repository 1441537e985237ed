#!/usr/bin/env bash
# Takes docs/scope.png: brellix-scope --snapshot of a real run of the tool on the simulated board,
# on a private Xvfb display. Continuous is set for about two seconds and cleared; the picture shows
# the last 90 ms of the pulse train on channels 0 to 2 and the stop, with the channels falling to 0.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --parallel "$(nproc)" --target brellix-test brellix-scope

source scripts/xvfb.sh
workdir=$(mktemp -d)
program_pid=
cleanup() {
  if [ -n "$program_pid" ]; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  stop_private_xvfb
  rm -rf "$workdir"
}
trap cleanup EXIT

start_private_xvfb "$workdir" 640x480x24

trace="$workdir/board.trace"
QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$workdir" SIMBOARD_TRACE="$trace" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$workdir/no-session-bus" \
  build/release/bin/brellix-test &
program_pid=$!

window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Brellix Test \(simulated board\)$' | head -n 1)
xdotool windowfocus --sync "$window"
xdotool key alt+c
sleep 2
xdotool key alt+c
sleep 0.5
# Closing the program writes the rest of the trace.
kill -TERM "$program_pid"
wait "$program_pid" || true
program_pid=

stop_us=$(awk -F, '$2 == "stop" { t = $1 } END { print t }' "$trace")
from=$(awk -v t="$stop_us" 'BEGIN { printf "%.6f", (t - 90000) / 1e6 }')
mkdir -p docs
build/release/bin/brellix-scope --snapshot docs/scope.png --from "$from" --span 0.1 \
  --size 1000x560 "$trace"
echo "wrote docs/scope.png"
