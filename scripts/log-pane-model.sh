#!/usr/bin/env bash
# Drives the real log pane with many more seeded random sequences than the suite runs, each checked
# against the model after every step; a failure is shrunk and printed as a short sequence.
# Usage: scripts/log-pane-model.sh [FIRST_SEED] [SEEDS] [STEPS]   (default 1000 5000 300)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset dev >/dev/null
cmake --build --preset dev --target log_pane_gui_test
LOG_PANE_MODEL_SEEDS="${1:-1000}:${2:-5000}" LOG_PANE_MODEL_STEPS="${3:-300}" \
  QT_QPA_PLATFORM=offscreen build/dev/bin/log_pane_gui_test \
  --gtest_filter='LogPaneModelTest.*'
