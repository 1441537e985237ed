#!/usr/bin/env bash
# Checks the zip to copy to Windows, made from a Windows build, under wine in a prefix of its own:
# unpacked into an empty folder in the prefix, it holds both programs and README.txt, every other
# file in it is the very one the build's tests ran on (nothing rebuilt or stripped on the way), and
# started from there, with its own folder the current one and nothing of the build on PATH, the
# tool plays the pulse train and brellix-scope follows its run and draws its snapshot.
#
# usage: scripts/test-windows-zip.sh PRESET
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
preset=$1
build=$PWD/build/$preset
: "${BRELLIX_WINE_RETRIES:=/dev/null}"
source scripts/wine-prefix.sh
source scripts/wine-retry.sh

cpack --preset "$preset" >/dev/null
version=$(sed -n 's/^version //p' "$build/packaging/windows-package.txt")
platform=$(sed -n 's/^platform //p' "$build/packaging/windows-package.txt")
package=brellix-test-$version-$platform
unpacked=$WINEPREFIX/drive_c/unpacked
mkdir "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$build/package/$package.zip")
cd "$unpacked/$package"
for file in brellix-test.exe brellix-scope.exe README.txt; do
  [ -f "$file" ] || { echo "the zip holds no $file" >&2; exit 1; }
done
find . -type f ! -name README.txt | while read -r file; do
  cmp -- "$file" "$build/bin/$file" || exit 1
done
wine_end_session
e2e_tools=(--xvfb "$(command -v Xvfb)" --xdotool "$(command -v xdotool)"
           --import "$(command -v import)" --wine "$(command -v wine)")
retry_early_end python3 "$source_dir/tests/e2e/brellix_e2e.py" --program "$PWD/brellix-test.exe" \
  "${e2e_tools[@]}" continuous_plays_the_pulse_train
retry_early_end python3 "$source_dir/tests/e2e/scope_e2e.py" --program "$PWD/brellix-test.exe" \
  --scope "$PWD/brellix-scope.exe" --xprop "$(command -v xprop)" "${e2e_tools[@]}"
