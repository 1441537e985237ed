#!/usr/bin/env bash
# The Debian package tested as a user meets it: builds it (scripts/package.sh), checks it with
# lintian, installs it with apt-get, validates the installed menu entry and metainfo, checks that
# the installed files search their own folder only, runs every end-to-end test against the
# installed /usr/bin/brellix-test from an unrelated folder, and the scope's against the installed
# /usr/bin/brellix-scope with a snapshot of its own, starts the menu entries' Exec, checks
# that a vendor's library put in as the README says survives a reinstall, then purges the package
# and checks that none of its files is left. This changes the machine: it refuses to run if the
# package is installed already, and removes the package and the diversion on every way out.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

package=brellix-test
folder=/usr/lib/brellix-test
vendor_file=$folder/libAIOUSB.so

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
installed() {
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'
}
apt() {
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get -y -qq -o DPkg::Lock::Timeout=300 \
    --no-install-recommends "$@" </dev/null
}
fail() {
  echo "test-package: $*" >&2
  exit 1
}

status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
if [ -n "$status" ] && [ "$status" != not-installed ]; then
  fail "$package is on this machine already; remove it first (apt-get purge $package)"
fi
# A vendor's files or diversions left from an earlier installation are someone's setup: keep off.
if [ -e "$folder" ] || [ -n "$(dpkg-divert --list "$folder/*")" ]; then
  fail "$folder or a diversion of a file in it is on this machine; this test would change them"
fi

deb=$(bash scripts/package.sh | tail -n 1)
echo "== lintian $(basename "$deb") =="
# A warning fails the test as an error does: the package is to have neither.
lintian --fail-on error,warning --display-info "$deb"

workdir=$(mktemp -d)
diverted=false
cleanup() {
  set +e
  if "$diverted"; then
    "${as_root[@]}" rm -f "$vendor_file"
    "${as_root[@]}" dpkg-divert --local --rename --remove "$vendor_file" >/dev/null
  fi
  if installed; then
    apt purge "$package" >/dev/null
  fi
  rm -rf "$workdir"
}
trap cleanup EXIT

apt install "$deb" >/dev/null
dpkg-query -L "$package" >"$workdir/files"
cd "$workdir"  # the program must not care where it is started

echo "== installed files =="
# Every menu entry and metainfo file of the package, and every program and library in its folder.
grep '^/usr/share/applications/.*\.desktop$' "$workdir/files" >"$workdir/menu"
[ -s "$workdir/menu" ] || fail "the package has no menu entry"
xargs desktop-file-validate <"$workdir/menu"
grep '^/usr/share/metainfo/.*\.xml$' "$workdir/files" | xargs appstreamcli validate --no-net
elf_files=$(find "$folder" -type f | sort | paste -sd, -)
cmake -DREADELF="$(command -v readelf)" -DPROGRAM="$folder/brellix-test" -DFILES="$elf_files" \
  -P "$source_dir/tests/check_runpath.cmake"
# Started through the link, as from the menu, with no display: the loader's own account.
env -u LD_LIBRARY_PATH -u DISPLAY -u WAYLAND_DISPLAY LD_DEBUG=libs QT_QPA_PLATFORM=minimal \
  timeout 5 /usr/bin/brellix-test >"$workdir/loader.log" 2>&1 || true
for library in libAIOUSB.so libTervox.so libsimboard.so; do
  grep -q "calling init: $folder/$library\$" "$workdir/loader.log" ||
    fail "the installed program did not load $library from $folder:
$(grep -e "$library" "$workdir/loader.log")"
done

echo "== end-to-end tests against /usr/bin/brellix-test =="
e2e() {
  python3 "$source_dir/tests/e2e/brellix_e2e.py" --program "$1" --xvfb "$(command -v Xvfb)" \
    --xdotool "$(command -v xdotool)" --import "$(command -v import)" "$2"
}
cases=$(python3 "$source_dir/tests/e2e/brellix_e2e.py" --list)
for case in $cases; do
  e2e /usr/bin/brellix-test "$case"
done
echo "== brellix-scope installed: following a run of the tool, and a snapshot =="
python3 "$source_dir/tests/e2e/scope_e2e.py" --program /usr/bin/brellix-test \
  --scope /usr/bin/brellix-scope --xvfb "$(command -v Xvfb)" --xdotool "$(command -v xdotool)" \
  --import "$(command -v import)"
printf '0,direct,0,0,0\n50,start,2500,25,\n2550,point,65535,49151,32768\n5050,stop,,,\n' >trace
env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$workdir" /usr/bin/brellix-scope \
  --snapshot snapshot.png trace
[ "$(head -c 8 snapshot.png | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
  fail "brellix-scope --snapshot wrote no PNG picture"

echo "== the menu entries start the installed programs =="
while IFS= read -r entry; do
  exec_line=$(sed -n 's/^Exec=//p' "$entry")
  [[ $exec_line =~ ^[^[:space:]%]+$ ]] || fail "unexpected Exec line '$exec_line' in $entry"
  [ "$(command -v "$exec_line")" = "/usr/bin/$exec_line" ] &&
    [ "$(readlink -f "/usr/bin/$exec_line")" = "$folder/$exec_line" ] ||
    fail "Exec=$exec_line in $entry does not lead to $folder/$exec_line"
done <"$workdir/menu"
# The tool's own entry, started as the menu starts it, runs the pulse train.
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/brellix-test.desktop)
e2e "$exec_line" continuous_plays_the_pulse_train

echo "== a vendor's library put in by dpkg-divert survives a reinstall =="
diverted=true
"${as_root[@]}" dpkg-divert --local --rename --add "$vendor_file" >/dev/null
echo "the vendor's library" | "${as_root[@]}" tee "$vendor_file" >/dev/null
apt install --reinstall "$deb" >/dev/null
[ "$(cat "$vendor_file")" = "the vendor's library" ] || fail "the reinstall replaced $vendor_file"
[ -f "$vendor_file.distrib" ] || fail "the package's own $vendor_file is not kept aside"
"${as_root[@]}" rm "$vendor_file"
"${as_root[@]}" dpkg-divert --local --rename --remove "$vendor_file" >/dev/null
diverted=false
cmp -s "$vendor_file" <(dpkg-deb --fsys-tarfile "$deb" | tar -xO ".$vendor_file") ||
  fail "removing the diversion did not bring back the package's $vendor_file"

echo "== removed without a trace =="
apt purge "$package" >/dev/null
! installed || fail "$package is still installed"
left=()
while IFS= read -r path; do
  # dpkg-deb lists the root of the package's tree itself, as "/.".
  [ "$path" = "/." ] && continue
  # A path that is still there is left behind unless another package owns it (/usr/bin, ...).
  if { [ -e "$path" ] || [ -L "$path" ]; } && ! dpkg-query -S "$path" >/dev/null 2>&1; then
    left+=("$path")
  fi
done <"$workdir/files"
[ "${#left[@]}" -eq 0 ] || fail "left behind after the purge: ${left[*]}"
echo "package test passed"
