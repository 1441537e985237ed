#!/usr/bin/env bash
# A private X server, the one way the shell scripts start one (the Python ones use
# private_display in tests/e2e/e2e_harness.py, which starts it alike).
#
#   source scripts/xvfb.sh
#   start_private_xvfb DIR SCREEN
#
# starts Xvfb on a display number that it picks itself and writes to DIR/display once it takes
# connections (-displayfd), so that servers started side by side never collide; it listens on its
# local socket only (-nolisten tcp), does not reset when its last client leaves (-noreset: a server
# that resets refuses the connections that come meanwhile, and tools such as xdotool come and go
# while a program starts), and has one screen of SCREEN (WIDTHxHEIGHTxDEPTH). Its messages go to
# DIR/xvfb.log. It runs in a session of its own, as an X server on a desktop does: where the
# kernel groups processes by session for the scheduler (autogroup), it does not share a group with
# the script's programs. Then DISPLAY names it, exported, and XVFB_PID is its process. If it does
# not come up within 10 s it is ended, its log printed and the function fails.
#
#   stop_private_xvfb
#
# ends it and waits for it; a script calls it from its EXIT trap, after ending the programs that
# use the display, so that none of them sees its display go away.
#
#   scripts/xvfb.sh [--screen WIDTHxHEIGHTxDEPTH] COMMAND [ARGUMENT...]
#
# runs COMMAND on a private display (1280x1024x24 unless told) and ends the server after it.

start_private_xvfb() {
  local dir=$1 screen=$2 _
  rm -f "$dir/display"
  # Started as a background job of a script, it is no process group leader, so setsid gives it
  # its session without a fork of its own and $! is the server.
  setsid Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "$screen" 3>"$dir/display" \
    </dev/null >"$dir/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 200); do
    if [ -s "$dir/display" ] || ! kill -0 "$XVFB_PID" 2>/dev/null; then
      break
    fi
    sleep 0.05
  done
  if [ ! -s "$dir/display" ]; then
    stop_private_xvfb
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    return 1
  fi
  DISPLAY=":$(head -n 1 "$dir/display")"
  export DISPLAY
}

stop_private_xvfb() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  screen=1280x1024x24
  if [ "${1:-}" = "--screen" ]; then
    screen=${2:?"--screen needs WIDTHxHEIGHTxDEPTH"}
    shift 2
  fi
  if [ "$#" -eq 0 ]; then
    echo "usage: $0 [--screen WIDTHxHEIGHTxDEPTH] COMMAND [ARGUMENT...]" >&2
    exit 2
  fi
  xvfb_dir=$(mktemp -d)
  trap 'stop_private_xvfb; rm -rf "$xvfb_dir"' EXIT
  start_private_xvfb "$xvfb_dir" "$screen"
  "$@"
fi
