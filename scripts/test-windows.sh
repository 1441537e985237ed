#!/usr/bin/env bash
# Builds the whole tool for 64-bit Windows (mingw-w64, the `windows-release` preset: optimised and
# stripped, as shipped) against Qt built for Windows from Debian's source (scripts/qt-mingw.sh,
# cached outside the checkout), and tests it under wine, each part in a wine prefix of its own:
# every test of the build (scripts/test-windows-ctest.sh), the zip to copy to Windows
# (scripts/test-windows-zip.sh) and the installer (scripts/test-windows-msi.sh). All of it runs on
# the one release build, whose programs and DLLs are the very files the zip and the installer hold.
# Prints how long each step took, and every run of a case again for wine's early end, counted.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh mingw-w64 wine fonts-wine msitools wixl

SECONDS=0
BRELLIX_QT_MINGW=$(bash scripts/qt-mingw.sh)
export BRELLIX_QT_MINGW
qt_seconds=$SECONDS

SECONDS=0
# The release build: what ships, and what every test below runs on.
preset=windows-release
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --parallel "$(nproc)"
build_seconds=$SECONDS

BRELLIX_WINE_RETRIES=$(mktemp)
export BRELLIX_WINE_RETRIES
trap 'rm -f "$BRELLIX_WINE_RETRIES"' EXIT
SECONDS=0
bash scripts/test-windows-ctest.sh "$preset"
test_seconds=$SECONDS
SECONDS=0
bash scripts/test-windows-zip.sh "$preset"
zip_seconds=$SECONDS
SECONDS=0
bash scripts/test-windows-msi.sh "$preset"
installer_seconds=$SECONDS

echo "windows: Qt ${qt_seconds} s, build ${build_seconds} s, tests ${test_seconds} s," \
     "zip ${zip_seconds} s, installer ${installer_seconds} s"
cat "$BRELLIX_WINE_RETRIES"
echo "windows: $(grep -c . "$BRELLIX_WINE_RETRIES") cases run again for wine's early end"
