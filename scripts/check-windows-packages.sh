#!/usr/bin/env bash
# Makes a Windows build's zip and installer and checks them as they are, installing and running
# nothing (scripts/check-windows-packages.py): for a build whose programs this machine cannot run,
# all that is checked of its packages here; for one it can, a check before they are installed.
#
# usage: scripts/check-windows-packages.sh PRESET
set -euo pipefail
cd "$(dirname "$0")/.."
build=$PWD/build/$1
listing=$build/packaging/windows-package.txt
version=$(sed -n 's/^version //p' "$listing")
platform=$(sed -n 's/^platform //p' "$listing")

cpack --preset "$1" >/dev/null
msi=$(bash scripts/msi.sh "$build")
python3 scripts/check-windows-packages.py "$build" \
  "$build/package/brellix-test-$version-$platform.zip" "$msi"
