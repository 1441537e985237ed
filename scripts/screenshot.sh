#!/usr/bin/env bash
# Takes docs/screenshot.png: the real window on a private Xvfb display (no window manager), on the
# simulated board, with Continuous running and a log line shown. The board is told to fail its
# stop with code 5, so Alt+C on, Alt+C off ("Error 5 from Tervox_Stop.") and Alt+C on again.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake --preset release >/dev/null
cmake --build --preset release --parallel "$(nproc)" --target brellix-test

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
  echo "screenshot: Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$(head -n 1 "$workdir/display")"
export DISPLAY

# No session bus for the program, as on a bench under Xvfb.
QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$workdir" SIMBOARD_FAIL_STOP=5 \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$workdir/no-session-bus" \
  build/release/bin/brellix-test &
program_pid=$!

window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Brellix Test$' | head -n 1)
xdotool windowfocus --sync "$window"
# A mnemonic clicks its box about 100 ms after the key; each pause leaves it time to land.
for _ in on off on; do
  xdotool key alt+c
  sleep 0.5
done

mkdir -p docs
import -window "$window" -strip docs/screenshot.png
echo "wrote docs/screenshot.png"
