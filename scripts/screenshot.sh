#!/usr/bin/env bash
# Takes docs/screenshot.png: the real window on a private Xvfb display (no window manager), on the
# simulated board, with Continuous running and a log line shown. The board is told to fail its
# stop with code 5, so Alt+C on, Alt+C off ("Error 5 from Tervox_Stop.") and Alt+C on again.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake --preset release >/dev/null
cmake --build --preset release --parallel "$(nproc)" --target brellix-test

source scripts/xvfb.sh
workdir=$(mktemp -d)
program_pid=
cleanup() {
  for pid in $program_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  stop_private_xvfb
  rm -rf "$workdir"
}
trap cleanup EXIT

start_private_xvfb "$workdir" 640x480x24

# No session bus for the program, as on a bench under Xvfb.
QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$workdir" SIMBOARD_FAIL_STOP=5 \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$workdir/no-session-bus" \
  build/release/bin/brellix-test &
program_pid=$!

window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Brellix Test \(simulated board\)$' | head -n 1)
xdotool windowfocus --sync "$window"
# A mnemonic clicks its box about 100 ms after the key; each pause leaves it time to land.
for _ in on off on; do
  xdotool key alt+c
  sleep 0.5
done

mkdir -p docs
import -window "$window" -strip docs/screenshot.png
echo "wrote docs/screenshot.png"
