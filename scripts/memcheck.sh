#!/usr/bin/env bash
# Runs the real program end to end under valgrind's memcheck and fails on any memory error that is
# not one of the library errors explained in tests/valgrind.supp. The program runs on a private
# Xvfb with the simulated board writing its trace; Alt+C switches generation on, it runs for a
# while, and SIGTERM closes the window as a user would, which stops generation. Leaks count as
# errors when definitely lost; memory still reachable at exit, or only possibly lost (Qt's caches
# and singletons), does not.
#
# Usage: scripts/memcheck.sh [program]   (default: build/dev/bin/brellix-test)
# MEMCHECK_SECONDS sets the seconds of generation (default 20); MEMCHECK_LOG=<path> keeps the log.
# The program must not be built with the sanitizers: valgrind cannot run it then.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/xvfb.sh"
program=$(realpath -m "${1:-$root/build/dev/bin/brellix-test}")
seconds=${MEMCHECK_SECONDS:-20}
started=$SECONDS

for tool in valgrind Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "memcheck: $tool is missing; scripts/setup.sh installs it" >&2
    exit 1
  fi
done
if [ ! -x "$program" ]; then
  echo "memcheck: no program at $program; build it first" >&2
  exit 1
fi

work=$(mktemp -d)
log=$work/memcheck.log
trace=$work/trace.csv
program_pid=""
cleanup() {
  if [ -n "$program_pid" ]; then
    kill -KILL "$program_pid" 2>/dev/null || true
  fi
  stop_private_xvfb
  if [ -n "${MEMCHECK_LOG:-}" ] && [ -f "$log" ]; then
    cp "$log" "$MEMCHECK_LOG"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "memcheck: $*" >&2
  if [ -s "$log" ]; then
    echo "--- valgrind log ---" >&2
    cat "$log" >&2
  fi
  exit 1
}

alive() {
  kill -0 "$program_pid" 2>/dev/null
}

start_private_xvfb "$work" 1024x768x24 || fail "no private X server"
mkdir -m 700 "$work/runtime"

# No session bus: libdbus would otherwise fork a helper to launch one, which may outlive the run.
# The board's own settings are cleared so that it is attached and fails nothing. Qt's regular
# expressions (the save dialog's name filters among them) are interpreted rather than compiled by
# PCRE2's JIT, whose generated code memcheck cannot follow: it reports reads of uninitialised
# memory there, in code with no symbols, that are by design.
env -u SIMBOARD_ABSENT -u SIMBOARD_FAIL_START -u SIMBOARD_FAIL_STOP -u SIMBOARD_FAIL_QUEUE \
  QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" QT_ENABLE_REGEXP_JIT=0 \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" SIMBOARD_TRACE="$trace" \
  valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite \
  --errors-for-leak-kinds=definite --error-exitcode=99 --show-error-list=yes \
  --suppressions="$root/tests/valgrind.supp" --gen-suppressions=all --num-callers=40 \
  --child-silent-after-fork=yes --log-file="$log" \
  "$program" >"$work/program.out" 2>&1 &
program_pid=$!

# Valgrind takes a while to bring Qt up.
window=""
for _ in $(seq 240); do
  alive || fail "the program ended before its window showed: $(cat "$work/program.out")"
  window=$(xdotool search --onlyvisible --name '^Brellix Test \(simulated board\)$' 2>/dev/null |
    head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.5
done
[ -n "$window" ] || fail "no window after 120 s"

timeout 30 xdotool windowfocus --sync "$window" || fail "cannot focus the window"
xdotool key --window "$window" alt+c || fail "cannot send Alt+C"
for _ in $(seq 120); do
  grep -q ',start,' "$trace" 2>/dev/null && break
  sleep 0.5
done
grep -q ',start,' "$trace" 2>/dev/null || fail "Alt+C did not start generation"

for _ in $(seq "$seconds"); do
  alive || fail "the program ended during generation: $(cat "$work/program.out")"
  sleep 1
done

kill -TERM "$program_pid"
for _ in $(seq 240); do
  alive || break
  sleep 0.5
done
alive && fail "the program did not end within 120 s of SIGTERM"
status=0
wait "$program_pid" || status=$?
program_pid=""

# The window's shut-down stopped the engine and left the channels at code 0.
[ "$(tail -n2 "$trace" | cut -d, -f2-)" = "$(printf 'stop,,,\ndirect,0,0,0')" ] ||
  fail "the trace does not end with the engine stopped and the channels at 0: $(tail -n2 "$trace")"

echo "memcheck: $(grep -c ',point,' "$trace") points played, $(grep -c ',underrun,' "$trace")" \
  "underrun runs (the program runs many times slower under valgrind)"
grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|used_suppression' "$log" |
  sed -E 's/^==[0-9]+== +/memcheck:   /; s/^--[0-9]+-- +/memcheck:   /' | awk '!seen[$0]++'
echo "memcheck: $((SECONDS - started)) s wall"

case "$status" in
  0) echo "memcheck: no errors outside the suppressed library ones" ;;
  99) fail "valgrind found errors (the log follows; suppressions are printed for library ones)" ;;
  *) fail "the program ended with status $status: $(cat "$work/program.out")" ;;
esac
