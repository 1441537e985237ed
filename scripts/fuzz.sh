#!/usr/bin/env bash
# Builds the fuzz target of the integer conversion with clang's libFuzzer and the address and
# undefined-behaviour sanitizers, replays the seed corpus (fuzz/corpus), then fuzzes for a bounded
# time (FUZZ_SECONDS, 60 by default) and prints how many inputs ran in how long. Inputs found on
# the way go to a scratch folder, never into the seed corpus; a failing input is kept in
# build/fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh clang-14 libclang-rt-14-dev

build=build/fuzz
seconds=${FUZZ_SECONDS:-60}
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELLIX_WERROR=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"

fuzzer=$build/str_to_int_fuzz
mkdir -p "$build/artifacts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs the fuzzer with its chatter in a log; shows the log's end only when it fails.
run() {
  local log=$1
  shift
  if ! "$fuzzer" -artifact_prefix="$build/artifacts/" "$@" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz: failed; the input is in $build/artifacts" >&2
    exit 1
  fi
}

echo "== fuzz: seed corpus =="
run "$build/seeds.log" -runs=0 fuzz/corpus
grep -E '^Done [0-9]+ runs in [0-9]+ second' "$build/seeds.log"

echo "== fuzz: ${seconds} s =="
run "$build/fuzz.log" -max_total_time="$seconds" -print_final_stats=1 "$scratch" fuzz/corpus
grep -E '^INFO: Seed:|^Done [0-9]+ runs in [0-9]+ second|^stat::(average_exec_per_sec|new_units_added|peak_rss_mb)' \
  "$build/fuzz.log"
