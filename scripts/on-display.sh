#!/usr/bin/env bash
# Runs a test program on a private X server, on the platform a user's window gets: Qt's xcb
# platform here, or with --wine WINE, the Windows build under wine on Qt's windows platform. wine's
# session is ended with the program's run, before its display goes, so the next program with a
# window starts one afresh on its own display.
#
# usage: scripts/on-display.sh [--screen WIDTHxHEIGHTxDEPTH] [--wine WINE] PROGRAM [ARGUMENT...]
#
# The screen is 800x600x24 unless told: the size of the offscreen platform's, which the window's
# tests were written against.
set -euo pipefail
source "$(dirname "$0")/xvfb.sh"

screen=800x600x24
if [ "${1:-}" = "--screen" ]; then
  screen=${2:?"--screen needs WIDTHxHEIGHTxDEPTH"}
  shift 2
fi
wine=""
if [ "${1:-}" = "--wine" ]; then
  wine=${2:?"--wine needs the path of wine"}
  shift 2
fi
if [ "$#" -eq 0 ]; then
  echo "usage: $0 [--screen WIDTHxHEIGHTxDEPTH] [--wine WINE] PROGRAM [ARGUMENT...]" >&2
  exit 2
fi

display_dir=$(mktemp -d)
end_wine_session() {
  if [ -n "$wine" ]; then
    wineserver -k 2>/dev/null || true  # none left to end is as good
    wineserver -w
  fi
}
trap 'end_wine_session; stop_private_xvfb; rm -rf "$display_dir"' EXIT
start_private_xvfb "$display_dir" "$screen"
# The platform on the command line, which wine passes on (it leaves every variable named QT_* out
# of a Windows program's environment) and which wins over QT_QPA_PLATFORM.
if [ -n "$wine" ]; then
  "$wine" "$@" -platform windows
else
  "$@" -platform xcb
fi
