#!/usr/bin/env bash
# Builds the whole tool for Windows, 64-bit and 32-bit (mingw-w64, the `windows-release` and
# `windows-i686-release` presets: optimised and stripped, as shipped) against Qt built for Windows
# from Debian's source (scripts/qt-mingw.sh, cached outside the checkout), and tests each build
# under wine, each part in a wine prefix of its own: every test of the build
# (scripts/test-windows-ctest.sh), the zip to copy to Windows (scripts/test-windows-zip.sh) and the
# installer (scripts/test-windows-msi.sh). All of it runs on the release builds, whose programs and
# DLLs are the very files the zips and the installers hold. The packages of each build are checked
# as they are first (scripts/check-windows-packages.sh).
#
# wine runs the 32-bit build where this machine runs 32-bit x86 code (scripts/wine32.sh, which says
# why where it does not); otherwise the 32-bit build is built and its tests too, and only what needs
# no program of it to run is checked: its DLLs' exports and its files' version information (ctest),
# its packages, and its installer installed, upgraded and removed under wine. Prints how long each step took, and every run of a case again for wine's early
# end, counted.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh mingw-w64 wine fonts-wine msitools wixl

SECONDS=0
BRELLIX_QT_MINGW=$(bash scripts/qt-mingw.sh x86_64)
BRELLIX_QT_MINGW_I686=$(bash scripts/qt-mingw.sh i686)
export BRELLIX_QT_MINGW BRELLIX_QT_MINGW_I686
qt_seconds=$SECONDS

BRELLIX_WINE_RETRIES=$(mktemp)
export BRELLIX_WINE_RETRIES
trap 'rm -f "$BRELLIX_WINE_RETRIES"' EXIT

# step NAME COMMAND...: COMMAND, and how long it took noted as NAME.
step() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  steps+=("$name $((SECONDS - start)) s")
}
# configure_and_build PRESET RUNS_PROGRAMS
configure_and_build() {
  cmake --preset "$1" -DBRELLIX_TESTS_RUN_PROGRAMS="$2" >/dev/null
  cmake --build --preset "$1" --parallel "$(nproc)"
}
# test_build PRESET RUNS_PROGRAMS: builds the preset and tests it, under wine where RUNS_PROGRAMS
# is ON; adds a line of how long each step took to `times`.
test_build() {
  local preset=$1 runs=$2 steps=()
  step build configure_and_build "$preset" "$runs"
  step packages bash scripts/check-windows-packages.sh "$preset"
  if [ "$runs" = ON ]; then
    step tests bash scripts/test-windows-ctest.sh "$preset"
    step zip bash scripts/test-windows-zip.sh "$preset"
    step installer bash scripts/test-windows-msi.sh "$preset"
  else
    step tests ctest --preset "$preset"
    step installer bash scripts/test-windows-msi.sh "$preset" --without-programs
  fi
  local IFS=,
  times+=("$preset:${steps[*]/#/ }")
}

times=()
echo "== windows, 64-bit =="
test_build windows-release ON
echo "== windows, 32-bit =="
runs_32_bit=ON
bash scripts/wine32.sh || runs_32_bit=OFF
test_build windows-i686-release "$runs_32_bit"

echo "windows: Qt ${qt_seconds} s; ${times[0]}; ${times[1]}"
cat "$BRELLIX_WINE_RETRIES"
echo "windows: $(grep -c . "$BRELLIX_WINE_RETRIES") cases run again for wine's early end"
