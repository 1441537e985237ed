#!/usr/bin/env bash
# Builds the Windows installer from a Windows build folder (the `msi` target runs this):
# installs the build into <build>/msi-stage, builds the package with msitools' wixl from the .wxs
# that CMake wrote there and the fragment of the shipped files that scripts/msi-files.py writes from
# the build's list of them, and adds what wixl has no elements for with msibuild: the same version
# among those the package replaces, the search for the vendor's AIOUSB.dll and Tervox.dll in the
# system folder of the build's bitness (System32 for the 64-bit build; for the 32-bit build the
# 32-bit one, SysWOW64 on 64-bit Windows) and in that of the other bitness, and the condition that
# leaves the simulated board out where the vendor's pair is in either (its feature's level above
# INSTALLLEVEL: not installed, but there to be added later): where it is of the build's bitness,
# the program drives it; where only of the other, the program says so at start and names the build
# to install, rather than running on the simulated board as if the bench had no board. Prints the package's path.
#
# usage: scripts/msi.sh BUILD_DIR [VERSION [OUTPUT]]
#   VERSION  the package's version (default: the build's); a package of a lower version is what
#            an upgrade is tested from
#   OUTPUT   the package's path (default: BUILD_DIR/package/brellix-test-VERSION-PLATFORM.msi,
#            PLATFORM win64 or win32)
set -euo pipefail

build=$(cd "$1" && pwd)
listing=$build/packaging/windows-package.txt
version=${2:-$(sed -n 's/^version //p' "$listing")}
platform=$(sed -n 's/^platform //p' "$listing")
output=${3:-$build/package/brellix-test-$version-$platform.msi}
# The package's architecture for wixl, and the system folders of the build's bitness and of the
# other, where the vendor's setups put their libraries: to any package SystemFolder is SysWOW64 on
# 64-bit Windows, and System64Folder is System32 there and unset on 32-bit Windows.
case $platform in
  win64) wixl_arch=x64 system_folder=System64Folder other_system_folder=SystemFolder ;;
  win32) wixl_arch=x86 system_folder=SystemFolder other_system_folder=System64Folder ;;
  *) echo "msi: $listing names no platform win64 or win32" >&2; exit 1 ;;
esac

stage=$build/msi-stage
rm -rf "$stage"
cmake --install "$build" --prefix "$stage" >/dev/null
mkdir -p "$(dirname "$output")"
rm -f "$output"
python3 "$(dirname "$0")/msi-files.py" "$listing" "$build/packaging/files.wxs"
# wixl takes the files' paths relative to the first .wxs's folder.
wixl --arch "$wixl_arch" -D Stage=../msi-stage -D Version="$version" -o "$output" \
  "$build/packaging/brellix-test.wxs" "$build/packaging/files.wxs"

# Each library by its file name in each system folder alone (Depth 0), where the vendor's setup puts
# them; found, the property holds its path (VENDOR_AIOUSB in the build's, OTHER_BITNESS_AIOUSB in
# the other). AppSearch runs first in both sequences, before the
# features' levels are settled (CostFinalize). wixl makes the Signature and AppSearch tables
# empty, and neither the DrLocator nor the Condition table. The program's own feature is made one
# that cannot be removed on its own. The row that finds the installed package to replace goes up
# to this version inclusive (msidbUpgradeAttributesVersionMaxInclusive, 512, beside
# MigrateFeatures, 1): a rebuild of the same version, which has a product code of its own,
# replaces the installed one rather than being installed beside it. Attributes is a key of the
# table, so the row is made again rather than updated.
query() {
  queries+=(-q "$1")
}
simulated_board_left_out='(VENDOR_AIOUSB AND VENDOR_TERVOX) OR '\
'(VersionNT64 AND OTHER_BITNESS_AIOUSB AND OTHER_BITNESS_TERVOX)'
queries=()
query "CREATE TABLE \`DrLocator\` (\`Signature_\` CHAR(72) NOT NULL, \`Parent\` CHAR(72),
       \`Path\` CHAR(255), \`Depth\` SHORT PRIMARY KEY \`Signature_\`, \`Parent\`, \`Path\`)"
query "CREATE TABLE \`Condition\` (\`Feature_\` CHAR(38) NOT NULL, \`Level\` SHORT NOT NULL,
       \`Condition\` CHAR(255) PRIMARY KEY \`Feature_\`, \`Level\`)"
for search in "VENDOR Vendor $system_folder" "OTHER_BITNESS OtherBitness $other_system_folder"; do
  read -r prefix signature folder <<<"$search"
  for library in AIOUSB Tervox; do
    property=${prefix}_$(echo "$library" | tr '[:lower:]' '[:upper:]')
    query "INSERT INTO \`Signature\` (\`Signature\`, \`FileName\`)
           VALUES ('$signature$library', '$library.dll')"
    query "INSERT INTO \`DrLocator\` (\`Signature_\`, \`Path\`, \`Depth\`)
           VALUES ('$signature$library', '[$folder]', 0)"
    query "INSERT INTO \`AppSearch\` (\`Property\`, \`Signature_\`)
           VALUES ('$property', '$signature$library')"
  done
done
# The other bitness's system folder only where Windows has two (VersionNT64).
query "INSERT INTO \`Condition\` (\`Feature_\`, \`Level\`, \`Condition\`)
       VALUES ('SimulatedBoard', 2, '$simulated_board_left_out')"
for sequence in InstallUISequence InstallExecuteSequence; do
  query "INSERT INTO \`$sequence\` (\`Action\`, \`Sequence\`) VALUES ('AppSearch', 50)"
done
upgrade_code=$(sed -n 's/^upgrade_code //p' "$listing" | tr '[:lower:]' '[:upper:]')
query "DELETE FROM \`Upgrade\` WHERE \`ActionProperty\` = 'WIX_UPGRADE_DETECTED'"
query "INSERT INTO \`Upgrade\` (\`UpgradeCode\`, \`VersionMax\`, \`Attributes\`, \`ActionProperty\`)
       VALUES ('{$upgrade_code}', '$version', 513, 'WIX_UPGRADE_DETECTED')"
# msidbFeatureAttributesUIDisallowAbsent
query "UPDATE \`Feature\` SET \`Attributes\` = 16 WHERE \`Feature\` = 'Program'"
msibuild "$output" "${queries[@]}"
echo "$output"
