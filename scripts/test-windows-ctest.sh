#!/usr/bin/env bash
# Runs every test of a Windows build under wine, in a wine prefix of its own: every unit test, the
# window's tests on Qt's offscreen platform, and the real programs end to end on private Xvfb
# displays. A case runs again only when wine ended its program before it ran (scripts/wine-retry.sh).
#
# usage: scripts/test-windows-ctest.sh PRESET
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1
: "${BRELLIX_WINE_RETRIES:=/dev/null}"
source scripts/wine-prefix.sh
source scripts/wine-retry.sh

# wine's own processes outlive the program that starts them and keep its output open: started by
# wineboot with their output thrown away, and kept alive by one idle console for the whole run,
# they never hold a test's output open and ctest never waits on them.
mkfifo "$wine_run/idle-input"
exec 3<>"$wine_run/idle-input"
wine cmd.exe <&3 >/dev/null 2>&1 &
ctest_retrying_early_ends --preset "$preset" --parallel "$(nproc)" --label-exclude e2e
# A program with a window needs wine's desktop on its own display, and wine sets the desktop up for
# the display of the first program that needs it, which here was none: with the idle console and
# the services ended, wine starts afresh for each end-to-end case, on that case's Xvfb.
exec 3>&-
wine_end_session
ctest_retrying_early_ends --preset "$preset" --label-regex e2e
# The window once more as a machine without Windows' fonts draws it: wine then hands over the first
# family it lists, a mathematical one whose text Qt's edits do not draw, where the window must fall
# back to a plain sans-serif. Every text still shows, and every line whole beside its time.
wine_end_session
for font in /usr/share/wine/fonts/*; do
  rm -f "$WINEPREFIX/drive_c/windows/Fonts/$(basename "$font")"
done
ctest_retrying_early_ends --preset "$preset" --tests-regex '^window_drawn$'
