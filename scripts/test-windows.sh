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

bash scripts/setup.sh mingw-w64 wine fonts-wine msitools wixl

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
# As for ctest's cases above: a program that wine ends before it has run (no window, no output)
# fails its case, which is run once more; a real fault fails both times.
twice() {
  "$@" || { echo "test-windows: running once more: ${*:1:3} ..." >&2; "$@"; }
}
(cd "$unpacked/$package" &&
  twice python3 "$OLDPWD/tests/e2e/brellix_e2e.py" --program "$PWD/brellix-test.exe" "${e2e_tools[@]}" \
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
  twice python3 "$OLDPWD/tests/e2e/scope_e2e.py" --program "$PWD/brellix-test.exe" \
    --scope "$PWD/brellix-scope.exe" --xprop "$(command -v xprop)" "${e2e_tools[@]}")
zip_seconds=$SECONDS

# The installer, as an administrator and a user meet it: built from the same release build,
# installed silently over the previous version (the same files under a lower version number),
# started from its Start menu entry's target in an unrelated folder, uninstalled without a trace;
# then installed where a vendor's pair (the stand-in) is in the system folder, where it leaves the
# simulated board out until it is added. Screenshots of both installed windows are left in
# build/<preset>/package.
SECONDS=0
# The zip's folder goes, so that whatever is named after the tool on drive C: is the installer's.
rm -rf "$unpacked"
msi=$(bash scripts/msi.sh "build/$preset")
previous_msi=$(bash scripts/msi.sh "build/$preset" 0.9.0 "$WINEPREFIX/previous.msi")
installed="$WINEPREFIX/drive_c/Program Files/Brellix Test"
simulated_board=(AIOUSB.dll Tervox.dll simboard.dll)
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
fail() {
  echo "installer: $*" >&2
  exit 1
}
# Silent, and done with wine's services ended, so that a program started next brings them up on
# its own display.
msiexec() {
  wine msiexec "$@" /qn || fail "msiexec $* ended with status $?"
  wineserver -k
  wineserver -w
}
# The Apps & features entries named Brellix Test, one line each: "DisplayName DisplayVersion".
apps_entries() {
  wine reg query "$uninstall_key" /s 2>/dev/null | tr -d '\r' |
    awk '/^HKEY/ { name = ""; version = "" }
         $1 == "DisplayName" { $1 = $2 = ""; name = substr($0, 3) }
         $1 == "DisplayVersion" { version = $3 }
         name == "Brellix Test" && version != "" { print name " " version; name = "" }'
}
expect_simulated_board() {
  for library in "${simulated_board[@]}"; do
    if [ "$1" = present ] && [ ! -f "$installed/$library" ]; then
      fail "$library is not installed"
    elif [ "$1" = absent ] && [ -e "$installed/$library" ]; then
      fail "$library is installed"
    fi
  done
}
expect_no_trace_left() {
  local files registry
  files=$(find "$WINEPREFIX/drive_c" -iname '*brellix*')
  [ -z "$files" ] || fail "files left after the uninstall:"$'\n'"$files"
  [ -z "$(apps_entries)" ] || fail "Apps & features still lists: $(apps_entries)"
  # Every key and value of the prefix's registry, as wine keeps it in its files.
  registry=$(grep -il -e brellix -e 5f714cc2 -e 2CC417F5 "$WINEPREFIX"/*.reg || true)
  [ -z "$registry" ] || fail "registry entries left in $registry:"$'\n'"$(grep -i -e brellix \
    -e 5f714cc2 -e 2CC417F5 "$WINEPREFIX"/*.reg)"
}
unrelated=$(mktemp -d)

msiexec /i "$previous_msi"
[ "$(apps_entries)" = "Brellix Test 0.9.0" ] || fail "after installing 0.9.0: $(apps_entries)"
msiexec /i "$msi"
[ "$(apps_entries)" = "Brellix Test $version" ] || fail "after the upgrade: $(apps_entries)"
expect_simulated_board present
shortcut=$(find "$WINEPREFIX/drive_c" -name 'Brellix Test.lnk')
[ "$(printf '%s\n' "$shortcut" | wc -l)" = 1 ] || fail "Start menu entries: $shortcut"
find "$WINEPREFIX/drive_c" -name 'Brellix Scope.lnk' | grep -q . || fail "no Brellix Scope entry"
target=$(strings "$shortcut" | grep -m1 -i '^[a-z]:\\.*\.exe$')
[ "$target" = 'C:\Program Files\Brellix Test\brellix-test.exe' ] ||
  fail "the Start menu entry starts $target"
(cd "$unrelated" &&
  twice python3 "$OLDPWD/tests/e2e/brellix_e2e.py" --program "$(winepath -u "$target")" \
    "${e2e_tools[@]}" --screenshot "$OLDPWD/build/$preset/package/installed.png" \
    continuous_plays_the_pulse_train)
msiexec /x "$msi"
expect_no_trace_left

system32=$WINEPREFIX/drive_c/windows/system32
cp "build/$preset/stand-in-vendor/AIOUSB.dll" "build/$preset/stand-in-vendor/Tervox.dll" "$system32"
msiexec /i "$msi"
expect_simulated_board absent
(cd "$unrelated" &&
  twice python3 "$OLDPWD/tests/e2e/brellix_e2e.py" --program "$installed/brellix-test.exe" \
    "${e2e_tools[@]}" --screenshot "$OLDPWD/build/$preset/package/installed-vendor.png" \
    vendor_libraries_leave_the_caption_plain)
# Added and removed again later, as from Apps & features.
msiexec /i "$msi" ADDLOCAL=SimulatedBoard
expect_simulated_board present
msiexec /i "$msi" REMOVE=SimulatedBoard
expect_simulated_board absent
msiexec /x "$msi"
expect_no_trace_left
rm "$system32/AIOUSB.dll" "$system32/Tervox.dll"
rm -rf "$unrelated"
installer_seconds=$SECONDS

echo "windows: Qt ${qt_seconds} s, build ${build_seconds} s, wine prefix ${prefix_seconds} s," \
     "tests ${test_seconds} s, zip ${zip_seconds} s, installer ${installer_seconds} s"
