#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds everything with warnings as errors, and
# runs every test with ctest: the development build, then the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, a bounded fuzzing run, the whole tool built for
# 64-bit and for 32-bit Windows with its tests run under wine (the 32-bit build's where this
# machine runs 32-bit code), and their zips and installers, then the Debian package built,
# installed, tested as a user runs it, and removed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/check-format.sh

jobs=$(nproc)
for preset in dev asan; do
  echo "== $preset =="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --parallel "$jobs"
  ctest --preset "$preset" --parallel "$jobs"
done
bash scripts/fuzz.sh  # the integer conversion fuzzed against a reference, for a bounded time
echo "== windows =="
bash scripts/test-windows.sh  # the whole tool built for Windows, both builds, tested under wine
echo "== package =="
bash scripts/test-package.sh  # the Debian package installed, tested as installed, and removed
