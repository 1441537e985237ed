#!/usr/bin/env bash
# Builds the Debian package build/package/brellix-test_<version>_<arch>.deb: a release build of
# the program and the simulated board with Debian's hardening flags, without tests, installed
# under /usr and packed by CPack. Prints the package's path on stdout, all else on stderr.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/package
# Debian's flags with every hardening feature (bind now included), as a package build sets them.
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRELLIX_WERROR=ON \
  -DBRELLIX_BUILD_TESTS=OFF -DBRELLIX_BUILD_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  "-DCMAKE_CXX_FLAGS=$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(flags LDFLAGS)" "-DCMAKE_SHARED_LINKER_FLAGS=$(flags LDFLAGS)" >&2
# Progress and errors on stderr: stdout carries only the package's path.
cmake --build "$build" --parallel "$(nproc)" >&2
rm -f "$build"/brellix-test_*.deb
(cd "$build" && cpack -G DEB >&2)
ls "$PWD/$build"/brellix-test_*.deb
