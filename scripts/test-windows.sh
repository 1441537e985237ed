#!/usr/bin/env bash
# Builds the toolkit-free parts and the simulated board for 64-bit Windows (mingw-w64, the
# `windows` preset) and runs their tests under wine: headless, in a wine prefix of its own that
# is removed at the end. Prints how long the build, the prefix and the tests took.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh mingw-w64 wine

jobs=$(nproc)
SECONDS=0
cmake --preset windows >/dev/null
cmake --build --preset windows --parallel "$jobs"
build_seconds=$SECONDS

# No display: wine's console programs need none, and it must not try to open one.
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all
# Mono and Gecko are not installed; this keeps a new prefix from offering to fetch them.
export WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX=$(mktemp -d)
export WINEPREFIX
cleanup() {
  exec 3>&- || true
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

SECONDS=0
# wine's own processes outlive the program that starts them and keep its output open: started
# here with their output thrown away, and kept alive by one idle console for the whole run, they
# never hold a test's output open and ctest never waits on them.
wineboot -i >/dev/null 2>&1
mkfifo "$WINEPREFIX/idle-input"
exec 3<>"$WINEPREFIX/idle-input"
wine cmd.exe <&3 >/dev/null 2>&1 &
prefix_seconds=$SECONDS

SECONDS=0
ctest --preset windows --parallel "$jobs"
test_seconds=$SECONDS

echo "windows: build ${build_seconds} s, wine prefix ${prefix_seconds} s, tests ${test_seconds} s"
