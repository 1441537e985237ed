#!/usr/bin/env bash
# Builds the whole tool for 64-bit Windows (mingw-w64, the `windows-release` preset: optimised and
# stripped, as shipped) against Qt built for Windows from Debian's source (scripts/qt-mingw.sh,
# cached outside the checkout), and tests it under wine, in a wine prefix of its own that is removed
# at the end: every unit test, the window's tests on Qt's offscreen platform, the real programs end
# to end on private Xvfb displays, and the zip to copy to Windows, unpacked into an empty folder and
# driven from there. All of it runs on the one release build, whose programs and DLLs are the very
# files the zip holds. Prints how long each step took.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh mingw-w64 wine fonts-wine

jobs=$(nproc)
SECONDS=0
BRELLIX_QT_MINGW=$(bash scripts/qt-mingw.sh)
export BRELLIX_QT_MINGW
qt_seconds=$SECONDS

SECONDS=0
# The release build: what ships, and what every test below runs on.
preset=windows-release
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --parallel "$jobs"
build_seconds=$SECONDS

# No display: wine's console programs need none, and it must not try to open one. The end-to-end
# tests start an Xvfb of their own for each program with a window.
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
# Windows' own fonts (wine's free versions of Tahoma, MS Sans Serif and the rest, from fonts-wine)
# in the prefix's Fonts folder, where this wine finds them: without them every family the window
# asks for falls back to the first font wine knows, and its edits draw no text.
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
prefix_seconds=$SECONDS

SECONDS=0
# Now and then (once in several hundred launches here) wine ends a program before it has run a
# line of it, with no output, in 20 ms; such a test is run once more. The same tests run natively
# in the dev and asan builds, which retry nothing.
ctest --preset "$preset" --parallel "$jobs" --label-exclude e2e --repeat until-pass:2
# A program with a window needs wine's desktop on its own display, and wine sets the desktop up for
# the display of the first program that needs it, which here was none: with the idle console and
# the services ended, wine starts afresh for each end-to-end case, on that case's Xvfb.
exec 3>&-
wineserver -k
wineserver -w
ctest --preset "$preset" --label-regex e2e
test_seconds=$SECONDS

# The zip, unpacked into an empty folder in the prefix and started from there: its own folder is
# the current one, and nothing of the build is on PATH, so it runs on what the zip holds.
SECONDS=0
cpack --preset "$preset" >/dev/null
version=$(sed -n 's/^project(BrellixTest VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
package=brellix-test-$version-win64
unpacked=$WINEPREFIX/drive_c/unpacked
mkdir "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$OLDPWD/build/$preset/package/$package.zip")
e2e_tools=(--xvfb "$(command -v Xvfb)" --xdotool "$(command -v xdotool)"
           --import "$(command -v import)" --wine "$(command -v wine)")
(cd "$unpacked/$package" &&
  python3 "$OLDPWD/tests/e2e/brellix_e2e.py" --program "$PWD/brellix-test.exe" "${e2e_tools[@]}" \
    continuous_plays_the_pulse_train)
# Release zip: both programs and README.txt in it, and every other file in it the very one the
# tests above ran on in the build's folder (nothing rebuilt or stripped on the way); brellix-scope
# from the zip follows brellix-test's run and draws its snapshot.
(cd "$unpacked/$package" &&
  for file in brellix-test.exe brellix-scope.exe README.txt; do
    [ -f "$file" ] || { echo "the zip holds no $file" >&2; exit 1; }
  done &&
  find . -type f ! -name README.txt | while read -r file; do
    cmp -- "$file" "$OLDPWD/build/$preset/bin/$file" || exit 1
  done &&
  python3 "$OLDPWD/tests/e2e/scope_e2e.py" --program "$PWD/brellix-test.exe" \
    --scope "$PWD/brellix-scope.exe" --xprop "$(command -v xprop)" "${e2e_tools[@]}")
zip_seconds=$SECONDS

echo "windows: Qt ${qt_seconds} s, build ${build_seconds} s, wine prefix ${prefix_seconds} s," \
     "tests ${test_seconds} s, zip ${zip_seconds} s"
