#!/usr/bin/env bash
# Installs what is missing, builds the two programs (brellix-test and brellix-scope, with the
# simulated board's libraries beside them in build/release/bin, and nothing else: no test, no
# benchmark) and starts the tool on the simulated board. Arguments go to the tool
# (bash scripts/run.sh --version).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake --preset release >/dev/null
cmake --build --preset release --parallel "$(nproc)" --target brellix-test brellix-scope simboard \
  AIOUSB Tervox
exec build/release/bin/brellix-test "$@"
