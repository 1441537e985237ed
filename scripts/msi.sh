#!/usr/bin/env bash
# Builds the Windows installer from a Windows build folder (the `msi` target runs this):
# installs the build into <build>/msi-stage, builds the package from the .wxs that CMake wrote
# there with msitools' wixl, and adds what wixl has no elements for with msibuild: the search for
# the vendor's AIOUSB.dll and Tervox.dll in the 64-bit system folder, and the condition that then
# leaves the simulated board out (its feature's level above INSTALLLEVEL: not installed, but there
# to be added later). Prints the package's path.
#
# usage: scripts/msi.sh BUILD_DIR [VERSION [OUTPUT]]
#   VERSION  the package's version (default: the project's); another tree's package of a lower
#            version is what an upgrade is tested from
#   OUTPUT   the package's path (default: BUILD_DIR/package/brellix-test-VERSION-win64.msi)
set -euo pipefail

build=$(cd "$1" && pwd)
version=${2:-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")}
output=${3:-$build/package/brellix-test-$version-win64.msi}

stage=$build/msi-stage
rm -rf "$stage"
cmake --install "$build" --prefix "$stage" >/dev/null
mkdir -p "$(dirname "$output")"
rm -f "$output"
# wixl takes the files' paths relative to the .wxs's folder.
wixl --arch x64 -D Stage=../msi-stage -D Version="$version" -o "$output" \
  "$build/packaging/brellix-test.wxs"

# Each library by its file name in [System64Folder] alone (Depth 0), where the vendor's setup puts
# them; found, the property holds its path. AppSearch runs first in both sequences, before the
# features' levels are settled (CostFinalize). wixl makes the Signature and AppSearch tables
# empty, and neither the DrLocator nor the Condition table. It makes the shortcuts advertised
# (their target a feature): they are made plain shortcuts to the programs, and the program's own
# feature one that cannot be removed on its own.
query() {
  queries+=(-q "$1")
}
queries=()
query "CREATE TABLE \`DrLocator\` (\`Signature_\` CHAR(72) NOT NULL, \`Parent\` CHAR(72),
       \`Path\` CHAR(255), \`Depth\` SHORT PRIMARY KEY \`Signature_\`, \`Parent\`, \`Path\`)"
query "CREATE TABLE \`Condition\` (\`Feature_\` CHAR(38) NOT NULL, \`Level\` SHORT NOT NULL,
       \`Condition\` CHAR(255) PRIMARY KEY \`Feature_\`, \`Level\`)"
for library in AIOUSB Tervox; do
  property=VENDOR_$(echo "$library" | tr '[:lower:]' '[:upper:]')
  query "INSERT INTO \`Signature\` (\`Signature\`, \`FileName\`)
         VALUES ('Vendor$library', '$library.dll')"
  query "INSERT INTO \`DrLocator\` (\`Signature_\`, \`Path\`, \`Depth\`)
         VALUES ('Vendor$library', '[System64Folder]', 0)"
  query "INSERT INTO \`AppSearch\` (\`Property\`, \`Signature_\`)
         VALUES ('$property', 'Vendor$library')"
done
query "INSERT INTO \`Condition\` (\`Feature_\`, \`Level\`, \`Condition\`)
       VALUES ('SimulatedBoard', 2, 'VENDOR_AIOUSB AND VENDOR_TERVOX')"
for sequence in InstallUISequence InstallExecuteSequence; do
  query "INSERT INTO \`$sequence\` (\`Action\`, \`Sequence\`) VALUES ('AppSearch', 50)"
done
query "UPDATE \`Shortcut\` SET \`Target\` = '[#brellix_test.exe]'
       WHERE \`Shortcut\` = 'BrellixTestShortcut'"
query "UPDATE \`Shortcut\` SET \`Target\` = '[#brellix_scope.exe]'
       WHERE \`Shortcut\` = 'BrellixScopeShortcut'"
# msidbFeatureAttributesUIDisallowAbsent
query "UPDATE \`Feature\` SET \`Attributes\` = 16 WHERE \`Feature\` = 'Program'"
msibuild "$output" "${queries[@]}"
echo "$output"
