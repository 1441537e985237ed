#!/usr/bin/env bash
# Takes docs/scope.png: brellix-scope --snapshot of a real run of the tool on the simulated board,
# on a private Xvfb display. Continuous is set until the trace holds a second of output, then
# cleared until it holds the stop and the direct write of 0; the picture shows the last 90 ms of the
# pulse train on channels 0 to 2 and the stop, with the channels falling to 0.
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

# Waits up to 10 s for the trace to show WHAT: AWK_PROGRAM, run on the trace's fields, exits 0 once
# it does. The board writes its trace within about 100 ms of each point, at once after a stop or a
# direct write.
wait_for_trace() {
  local what=$1 awk_program=$2 deadline=$((SECONDS + 10))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if [ -f "$trace" ] && awk -F, "$awk_program" "$trace"; then
      return 0
    fi
    if ! kill -0 "$program_pid" 2>/dev/null; then
      echo "scope-picture: the program ended before the trace showed $what" >&2
      return 1
    fi
    sleep 0.05
  done
  echo "scope-picture: the trace did not show $what within 10 s; its last lines:" >&2
  tail -n 5 "$trace" >&2 || true
  return 1
}

window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Brellix Test \(simulated board\)$' | head -n 1)
xdotool windowfocus --sync "$window"
xdotool key alt+c
# A second of output (400 points of 2.5 ms), well past the 90 ms the picture shows.
wait_for_trace "a second of output" '$2 == "point" { n++ } END { exit !(n >= 400) }'
xdotool key alt+c
wait_for_trace "the stop and then the channels at 0" \
  '$2 == "stop" { stop = NR } stop && NR > stop && $0 ~ /,direct,0,0,0$/ { zero = 1 }
   END { exit !zero }'
kill -TERM "$program_pid"
status=0
wait "$program_pid" || status=$?
program_pid=
if [ "$status" -ne 0 ]; then
  echo "scope-picture: the program ended with status $status" >&2
  exit 1
fi

stop_us=$(awk -F, '$2 == "stop" { t = $1 } END { print t }' "$trace")
from=$(awk -v t="$stop_us" 'BEGIN { printf "%.6f", (t - 90000) / 1e6 }')
mkdir -p docs
build/release/bin/brellix-scope --snapshot docs/scope.png --from "$from" --span 0.1 \
  --size 1000x560 "$trace"
echo "wrote docs/scope.png"
