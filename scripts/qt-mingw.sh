#!/usr/bin/env bash
# Qt 6.4.2 for Windows (mingw-w64), 64-bit (x86_64, the default) or 32-bit (i686), as
# scripts/build-qt-mingw.sh makes it from Debian's qt6-base source, cached outside the checkout and
# keyed by the architecture and that recipe's checksum, so that each architecture has a Qt of its
# own and a changed recipe gets a Qt of its own. Prints the folder to hand to CMake
# (BRELLIX_QT_MINGW) on stdout; everything else goes to stderr.
#
# A missing cache is filled from a prebuilt tarball of the recipe's result when one is found and its
# SHA-256 is the one recorded below, and otherwise by building Qt from source (30 to 40 minutes on
# two idle cores). The tarball is looked for at $BRELLIX_QT_MINGW_TARBALL, then in ../shared/windows
# beside the checkout, then in /work/shared/windows.
#
# usage: qt-mingw.sh [--from-source] [x86_64 | i686]
#   --from-source  ignore any tarball and build from source (into an empty cache only)
# environment: BRELLIX_QT_MINGW_CACHE  the cache's folder (default ~/.cache/brellix-test)
set -euo pipefail
checkout=$(cd "$(dirname "$0")/.." && pwd)
recipe=$checkout/scripts/build-qt-mingw.sh

usage() {
  echo "usage: $0 [--from-source] [x86_64 | i686]" >&2
  exit 2
}
from_source=false
if [ "${1:-}" = "--from-source" ]; then
  from_source=true
  shift
fi
arch=${1:-x86_64}
[ "$#" -le 1 ] || usage

# The tarball this recipe made for each architecture, by the recipe's checksum and the tarball's
# own. (Both were made before the recipe took the architecture as an argument, by its two copies of
# then, one for each architecture, which ran the very commands it runs now.)
recipe_sha256=$(sha256sum "$recipe" | cut -d' ' -f1)
tarball_recipe_sha256=ce3ae2c1ef04d311889066fcdb9f70624d06947ca96b8627ac62fad7d8ddfcf6
case $arch in
  x86_64) tarball_sha256=49e63a83334051a98fa9ee6a9a29381716eb2fb07c9bcbf5dab577ebf989d7b4 ;;
  i686) tarball_sha256=e8143c128f35fd78072423df6c2bad234f9c3699b4471e955060edfe4ab9812f ;;
  *) usage ;;
esac
tarball_name=qt-6.4.2-mingw-$arch.tar.xz

cache_root=${BRELLIX_QT_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/brellix-test}
cache=$cache_root/qt-mingw-$arch-${recipe_sha256:0:16}
qt=$cache/qt6-mingw

mkdir -p "$cache_root"
# One filler at a time: a second run waits, then finds the cache full.
exec 9>"$cache.lock"
flock 9

if [ -f "$cache/complete" ]; then
  echo "$qt"
  exit 0
fi
rm -rf "$cache"
mkdir -p "$cache"

find_tarball() {
  local candidate
  for candidate in ${BRELLIX_QT_MINGW_TARBALL:+"$BRELLIX_QT_MINGW_TARBALL"} \
                   "$checkout/../shared/windows/$tarball_name" "/work/shared/windows/$tarball_name"; do
    [ -f "$candidate" ] || continue
    if [ "$(sha256sum "$candidate" | cut -d' ' -f1)" = "$tarball_sha256" ]; then
      echo "$candidate"
      return 0
    fi
    echo "qt-mingw: $candidate is not the recipe's result (SHA-256 differs); not used" >&2
  done
  return 1
}

SECONDS=0
if ! $from_source && [ "$recipe_sha256" = "$tarball_recipe_sha256" ] && tarball=$(find_tarball); then
  echo "qt-mingw: extracting $tarball into $cache" >&2
  tar -xJf "$tarball" -C "$cache"
else
  echo "qt-mingw: building Qt from Debian's source into $cache (30 to 40 minutes on two idle cores)" >&2
  bash "$checkout/scripts/setup.sh" dpkg-dev xz-utils mingw-w64 >&2
  bash "$recipe" "$arch" "$cache/work" "$qt" >&2
  rm -rf "$cache/work"
fi
[ -f "$qt/lib/cmake/Qt6/Qt6Config.cmake" ] || { echo "qt-mingw: no Qt in $qt" >&2; exit 1; }
touch "$cache/complete"
echo "qt-mingw: Qt ready in $SECONDS s" >&2
echo "$qt"
