#!/usr/bin/env bash
# Measures the whole program as a user runs it, beside a bare reference, in one run:
#
#  1. start-up: each program is launched STARTUP_TRIALS times (default 7), in turn, on an otherwise
#     idle private Xvfb; the time from launch to its window's map is taken from the MapNotify event
#     (time_to_map.py), and the median counts;
#  2. running: brellix-test (release build, on the simulated board, with SIMBOARD_TRACE), the bare
#     window (bare_window.cpp) and the bare window with one line of text run side by side;
#     Continuous is switched on with Alt+C; two busy processes load both cores for the given time;
#     /proc gives each program's CPU time over that time and its peak resident memory just before
#     all are ended with SIGTERM;
#  3. the board's trace gives points played, underruns and the intervals between top-ups.
#
# Our figures are printed as ratios to the bare window's, against the goals, and for insight to the
# window with text, which pays for fonts as any window with a caption does. Nothing here passes or
# fails a build; the exit status is 0 whenever the measurement itself worked.
#
# Usage: bench/whole_program.sh [SECONDS]    (default 600; needs Xvfb, xdotool and python3)
# The release build is brought up to date first. WORK_DIR keeps the trace and logs (default: a
# fresh temporary directory, which is kept and named at the end).
set -euo pipefail

duration=${1:-600}
trials=${STARTUP_TRIALS:-7}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
source "$root/scripts/xvfb.sh"
bin=$root/build/release/bin
work=${WORK_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/whole_program.XXXXXX")}
mkdir -p "$work"

if ! [[ $duration =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [SECONDS]  (a whole number of seconds, default 600)" >&2
  exit 2
fi
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "whole_program: $tool is missing (scripts/setup.sh)" >&2; exit 2; }
done

echo "== building the release programs"
(cd "$root" && cmake --preset release >/dev/null &&
  cmake --build --preset release --target brellix-test bare-window >/dev/null)

pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  stop_private_xvfb
}
trap cleanup EXIT

# A private X server (scripts/xvfb.sh); like the busy processes below, it runs in a session of its
# own, as it would on a desktop.
start_private_xvfb "$work" 1280x1024x24
unset SIMBOARD_ABSENT SIMBOARD_FAIL_START SIMBOARD_FAIL_STOP SIMBOARD_FAIL_QUEUE SIMBOARD_TRACE
export QT_QPA_PLATFORM=xcb

# Launches a program and waits for its window; sets launched_pid, launched_window, launched_ms.
launch() {
  local name=$1
  shift
  launched_pid=''
  read -r launched_pid launched_window launched_ms < <(python3 "$here/time_to_map.py" \
    "$work/$name.log" "$@")
  [[ -n $launched_pid ]] || { echo "whole_program: $name did not start" >&2; exit 1; }
  pids+=("$launched_pid")
}

# Ends a program with SIGTERM and waits (up to 10 s) until it is gone.
end() {
  local pid=$1
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.05
  done
  echo "whole_program: process $pid did not end on SIGTERM" >&2
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# utime + stime of a process, in clock ticks.
cpu_ticks() {
  local stat
  stat=$(<"/proc/$1/stat")
  local -a fields
  read -ra fields <<<"${stat##*) }"
  echo $((fields[11] + fields[12]))
}

peak_kib() {
  awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"
}

echo "== start-up: $trials launches of each, in turn, on an idle X server"
: >"$work/startup.ours"
: >"$work/startup.bare"
: >"$work/startup.text"
for trial in $(seq "$trials"); do
  launch bare "$bin/bare-window"
  echo "$launched_ms" >>"$work/startup.bare"
  end "$launched_pid"
  launch text "$bin/bare-window" --text
  echo "$launched_ms" >>"$work/startup.text"
  end "$launched_pid"
  launch ours "$bin/brellix-test"
  echo "$launched_ms" >>"$work/startup.ours"
  end "$launched_pid"
  echo "   launch $trial: brellix-test $(tail -n1 "$work/startup.ours") ms," \
    "bare window $(tail -n1 "$work/startup.bare") ms, with text $(tail -n1 "$work/startup.text") ms"
done
startup_ours=$(median <"$work/startup.ours")
startup_bare=$(median <"$work/startup.bare")
startup_text=$(median <"$work/startup.text")

echo "== running all three for $duration s under load, Continuous on in brellix-test"
trace=$work/trace.csv
rm -f "$trace"
launch bare "$bin/bare-window"
bare_pid=$launched_pid
launch text "$bin/bare-window" --text
text_pid=$launched_pid
SIMBOARD_TRACE=$trace launch ours "$bin/brellix-test"
ours_pid=$launched_pid
ours_window=$launched_window
xdotool windowfocus --sync "$ours_window"
xdotool key --window "$ours_window" alt+c
# The board opens its trace at its first use, which only the Continuous switch makes.
for _ in $(seq 100); do
  [[ -e $trace ]] && break
  sleep 0.05
done
[[ -e $trace ]] || { echo "whole_program: Alt+C did not switch Continuous on" >&2; exit 1; }

# Each load is a program of its own, in its own session. Where the kernel groups processes by
# session (autogroup), loads started in the programs' own session would share the programs' one
# group and its CPU share, which is a quirk of this script rather than of any desktop.
load_pids=()
for _ in 1 2; do
  setsid sh -c 'while :; do :; done' &
  load_pids+=($!)
  pids+=($!)
done

started_ns=$(date +%s%N)
ours_ticks_start=$(cpu_ticks "$ours_pid")
bare_ticks_start=$(cpu_ticks "$bare_pid")
text_ticks_start=$(cpu_ticks "$text_pid")
sleep "$duration"
ended_ns=$(date +%s%N)
ours_ticks_end=$(cpu_ticks "$ours_pid")
bare_ticks_end=$(cpu_ticks "$bare_pid")
text_ticks_end=$(cpu_ticks "$text_pid")
ours_peak=$(peak_kib "$ours_pid")
bare_peak=$(peak_kib "$bare_pid")
text_peak=$(peak_kib "$text_pid")

for pid in "${load_pids[@]}"; do
  kill "$pid"
done
end "$ours_pid"
end "$bare_pid"
end "$text_pid"

hz=$(getconf CLK_TCK)
elapsed=$(awk -v a="$started_ns" -v b="$ended_ns" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
cpu_ms() { awk -v t="$1" -v hz="$hz" -v s="$elapsed" 'BEGIN { printf "%.2f", t / hz / s * 1e3 }'; }
ours_cpu=$(cpu_ms $((ours_ticks_end - ours_ticks_start)))
bare_cpu=$(cpu_ms $((bare_ticks_end - bare_ticks_start)))
text_cpu=$(cpu_ms $((text_ticks_end - text_ticks_start)))

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
verdict() { awk -v r="$1" -v g="$2" 'BEGIN { print (r != "n/a" && r <= g) ? "met" : "MISSED" }'; }

echo
echo "== the board's trace ($trace)"
python3 "$here/trace_stats.py" "$trace" | tee "$work/trace_stats.txt" | grep -v '^UNDERRUNS='
underruns=$(sed -n 's/^UNDERRUNS=//p' "$work/trace_stats.txt")

echo
echo "== brellix-test against the bare window (measured over $elapsed s under load)"
row() {
  local label=$1 ours=$2 bare=$3 text=$4 goal=$5 r
  r=$(ratio "$ours" "$bare")
  printf '%-36s %9s %9s %6s  <= %sx %-6s  %9s %6s\n' "$label" "$ours" "$bare" "$r" "$goal" \
    "$(verdict "$r" "$goal")" "$text" "$(ratio "$ours" "$text")"
}
printf '%-36s %9s %9s %6s  %-12s  %9s %6s\n' "" brellix bare ratio goal "with text" ratio
row "CPU time per second of running (ms)" "$ours_cpu" "$bare_cpu" "$text_cpu" 1.5
row "peak resident memory (KiB)" "$ours_peak" "$bare_peak" "$text_peak" 1.2
row "launch to window mapped (ms, median)" "$startup_ours" "$startup_bare" "$startup_text" 1.2
printf '%-36s %9s %26s\n' "underruns" "$underruns" \
  "0     $([[ $underruns == 0 ]] && echo met || echo MISSED)"
echo
echo "trace, logs and raw start-up times kept in $work"
