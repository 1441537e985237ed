#!/usr/bin/env bash
# Tests the Windows installer built from a Windows build, as an administrator and a user meet it,
# under wine in a prefix of its own: installed silently over the previous version (the same files
# under a lower version number), then over a rebuild of its own version, leaving one entry in Apps &
# features each time; started from its Start menu entry's target in an unrelated folder;
# uninstalled without a trace; then installed where a vendor's pair (the stand-in) is in the system
# folder, where it leaves the simulated board out until it is added, and where the stand-in pair of
# the other bitness is in the system folder of that bitness, where it leaves it out as well. Screenshots of both installed
# windows are left in build/<preset>/package. The same for the 64-bit build and the 32-bit one,
# each in its own folder, under its own name and entries, finding the vendor's pair in the system
# folder of its bitness (the prefix's syswow64 for the 32-bit build).
#
# With --without-programs, for a build whose programs this machine cannot run (the 32-bit build
# where wine has no 32-bit side: wine's own msiexec installs a 32-bit package all the same), all of
# it but starting the installed program.
#
# usage: scripts/test-windows-msi.sh PRESET [--without-programs]
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
preset=$1
run_programs=true
if [ "${2:-}" = --without-programs ]; then
  run_programs=false
fi
build=$PWD/build/$preset
: "${BRELLIX_WINE_RETRIES:=/dev/null}"
source scripts/wine-prefix.sh
source scripts/wine-retry.sh

listing=$build/packaging/windows-package.txt
version=$(sed -n 's/^version //p' "$listing")
upgrade_code=$(sed -n 's/^upgrade_code //p' "$listing")
product_name=$(sed -n 's/^product_name //p' "$listing")
mapfile -t simulated_board < <(sed -n 's/^file SimulatedBoard //p' "$listing")
msi=$(bash scripts/msi.sh "$build")
previous_msi=$(bash scripts/msi.sh "$build" 0.9.0 "$wine_run/previous.msi")
# The same version built again: a product code of its own, as every build has.
rebuilt_msi=$(bash scripts/msi.sh "$build" "$version" "$wine_run/rebuilt.msi")
# Where each build installs, finds the vendor's pair and is listed, and what its entries are named.
case $(sed -n 's/^platform //p' "$listing") in
  win64)
    program_files='Program Files' system_folder=system32 other_system_folder=syswow64
    entry_suffix='' other_bits=32
    uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' ;;
  win32)
    program_files='Program Files (x86)' system_folder=syswow64 other_system_folder=system32
    entry_suffix=' (32-bit)' other_bits=64
    uninstall_key='HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall' ;;
esac
installed="$WINEPREFIX/drive_c/$program_files/Brellix Test"
# Windows Installer keeps a GUID in its registry as written and packed: each of the first three
# groups reversed, and each byte of the last two swapped.
packed_upgrade_code=$(python3 -c 'import sys, uuid
b = uuid.UUID(sys.argv[1]).hex.upper()
print(b[7::-1] + b[11:7:-1] + b[15:11:-1] + "".join(b[i + 1] + b[i] for i in range(16, 32, 2)))' \
  "$upgrade_code")
e2e_tools=(--xvfb "$(command -v Xvfb)" --xdotool "$(command -v xdotool)"
           --import "$(command -v import)" --wine "$(command -v wine)")
fail() {
  echo "installer: $*" >&2
  exit 1
}
# Silent, and done with wine's services ended, so that a program started next brings them up on
# its own display.
msiexec() {
  wine msiexec "$@" /qn || fail "msiexec $* ended with status $?"
  wine_end_session
}
# The Apps & features entries of the build, one line each: "DisplayName DisplayVersion".
# The query's session, which has no display, is ended, so that the program started next brings
# wine's services up on its own.
apps_entries() {
  wine reg query "$uninstall_key" /s 2>/dev/null | tr -d '\r' |
    awk -v product="$product_name" '/^HKEY/ { name = ""; version = "" }
         $1 == "DisplayName" { $1 = $2 = ""; name = substr($0, 3) }
         $1 == "DisplayVersion" { version = $3 }
         name == product && version != "" { print name " " version; name = "" }'
  wine_end_session
}
# Exactly one entry in Apps & features, of the given version.
expect_one_entry() {
  local entries
  entries=$(apps_entries)
  [ "$(printf '%s' "$entries" | grep -c .)" = 1 ] && [ "$entries" = "$product_name $1" ] ||
    fail "$2: Apps & features lists:"$'\n'"$entries"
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
  local patterns=(-e brellix -e "$upgrade_code" -e "$packed_upgrade_code")
  registry=$(grep -il "${patterns[@]}" "$WINEPREFIX"/*.reg || true)
  [ -z "$registry" ] ||
    fail "registry entries left in $registry:"$'\n'"$(grep -i "${patterns[@]}" "$WINEPREFIX"/*.reg)"
}
unrelated=$wine_run/unrelated
mkdir "$unrelated"

msiexec /i "$previous_msi"
expect_one_entry 0.9.0 "after installing 0.9.0"
msiexec /i "$msi"
expect_one_entry "$version" "after the upgrade"
msiexec /i "$rebuilt_msi"
expect_one_entry "$version" "after installing a rebuild of $version"
expect_simulated_board present
shortcut=$(find "$WINEPREFIX/drive_c" -name "Brellix Test$entry_suffix.lnk")
[ "$(printf '%s\n' "$shortcut" | wc -l)" = 1 ] || fail "Start menu entries: $shortcut"
find "$WINEPREFIX/drive_c" -name "Brellix Scope$entry_suffix.lnk" | grep -q . ||
  fail "no Brellix Scope$entry_suffix entry"
target=$(strings "$shortcut" | grep -m1 -i '^[a-z]:\\.*\.exe$')
[ "$target" = "C:\\$program_files\\Brellix Test\\brellix-test.exe" ] ||
  fail "the Start menu entry starts $target"
if $run_programs; then
  (cd "$unrelated" &&
    retry_early_end python3 "$source_dir/tests/e2e/brellix_e2e.py" \
      --program "$(winepath -u "$target")" "${e2e_tools[@]}" \
      --screenshot "$build/package/installed.png" continuous_plays_the_pulse_train)
fi
msiexec /x "$rebuilt_msi"
expect_no_trace_left

cp "$build/stand-in-vendor/AIOUSB.dll" "$build/stand-in-vendor/Tervox.dll" \
  "$WINEPREFIX/drive_c/windows/$system_folder"
msiexec /i "$msi"
expect_simulated_board absent
if $run_programs; then
  (cd "$unrelated" &&
    retry_early_end python3 "$source_dir/tests/e2e/brellix_e2e.py" \
      --program "$installed/brellix-test.exe" "${e2e_tools[@]}" \
      --screenshot "$build/package/installed-vendor.png" vendor_libraries_leave_the_caption_plain)
fi
# Added and removed again later, as from Apps & features.
msiexec /i "$msi" ADDLOCAL=SimulatedBoard
expect_simulated_board present
msiexec /i "$msi" REMOVE=SimulatedBoard
expect_simulated_board absent
msiexec /x "$msi"
expect_no_trace_left
rm "$WINEPREFIX/drive_c/windows/$system_folder/AIOUSB.dll" \
  "$WINEPREFIX/drive_c/windows/$system_folder/Tervox.dll"

# The vendor's pair only of the other bitness, in the system folder of that bitness: the simulated
# board stays out, so that the program says at start which build the bench needs.
other_folder=$WINEPREFIX/drive_c/windows/$other_system_folder
cp "$build/stand-in-vendor-${other_bits}bit/AIOUSB.dll" \
  "$build/stand-in-vendor-${other_bits}bit/Tervox.dll" "$other_folder"
msiexec /i "$msi"
expect_simulated_board absent
msiexec /x "$msi"
rm "$other_folder/AIOUSB.dll" "$other_folder/Tervox.dll"
expect_no_trace_left
