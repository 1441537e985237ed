#!/usr/bin/env bash
# Installs what is missing, builds the tool and starts it on the simulated board (the libraries
# beside the program in build/release/bin). Arguments after -- are passed on to nothing: the tool
# takes none.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake --preset release >/dev/null
cmake --build --preset release --parallel "$(nproc)" --target brellix-test
exec build/release/bin/brellix-test
