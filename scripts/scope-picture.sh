#!/usr/bin/env bash
# Takes docs/scope.png: brellix-scope --snapshot of a real run of the tool on the simulated board,
# on a private Xvfb display. Continuous is set for about two seconds and cleared; the picture shows
# the last 90 ms of the pulse train on channels 0 to 2 and the stop, with the channels falling to 0.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake --preset release >/dev/null
cmake --build --preset release --parallel "$(nproc)" --target brellix-test brellix-scope

workdir=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  for pid in $program_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$workdir"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to the descriptor it is given.
exec 3>"$workdir/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
  if [ -s "$workdir/display" ]; then break; fi
  sleep 0.1
done
if [ ! -s "$workdir/display" ]; then
  cat "$workdir/xvfb.log" >&2
  echo "scope-picture: Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$(head -n 1 "$workdir/display")"
export DISPLAY

trace="$workdir/board.trace"
QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$workdir" SIMBOARD_TRACE="$trace" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$workdir/no-session-bus" \
  build/release/bin/brellix-test &
program_pid=$!

window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Brellix Test$' | head -n 1)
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
