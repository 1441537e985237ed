#!/usr/bin/env python3
"""Figures of one run from the simulated board's trace (src/simboard/README.md, Trace): points
played, underruns, the spread of the intervals between top-ups and the slack each top-up found.

A top-up is the first point the queue takes after it last answered that it was full, which the
board marks with a `topup` line; the program's timer ends every tick at that answer, so the lines
fall one a tick, and their spacing is the spacing of the ticks that found room.

Usage: trace_stats.py TRACE_FILE
"""

import sys


def percentile(sorted_values, fraction):
    """Nearest-rank percentile of values sorted ascending."""
    if not sorted_values:
        return float("nan")
    rank = max(1, -(-len(sorted_values) * fraction // 1))
    return sorted_values[int(rank) - 1]


def read_runs(path):
    """One dict per start of the engine, with its lines from that start to its stop."""
    runs = []
    run = None
    with open(path, encoding="ascii") as trace:
        for line in trace:
            fields = line.rstrip("\n").split(",")
            if len(fields) != 5:
                continue
            at_us, event, a = int(fields[0]), fields[1], fields[2]
            if event == "start":
                run = {"period_us": int(a), "depth": int(fields[3]), "topups": [], "points": 0,
                       "first_point_us": None, "last_point_us": None, "underruns": 0,
                       "underrun_runs": 0, "stopped": False}
                runs.append(run)
            elif run is None:
                continue
            elif event == "topup":
                run["topups"].append((at_us, int(a)))
            elif event == "point":
                run["points"] += 1
                if run["first_point_us"] is None:
                    run["first_point_us"] = at_us
                run["last_point_us"] = at_us
            elif event == "underrun":
                run["underruns"] += int(a)
                run["underrun_runs"] += 1
            elif event == "stop":
                run["stopped"] = True
    return runs


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    runs = read_runs(sys.argv[1])
    if not runs:
        sys.exit("trace_stats: the trace holds no start of the engine")

    points = sum(run["points"] for run in runs)
    underruns = sum(run["underruns"] for run in runs)
    underrun_runs = sum(run["underrun_runs"] for run in runs)
    intervals_ms = []
    slack = []
    for run in runs:
        times = [at for at, _ in run["topups"]]
        intervals_ms += [(later - earlier) / 1e3 for earlier, later in zip(times, times[1:])]
        # The first top-up of a run finds the queue empty by definition: it is not slack.
        slack += [queued for _, queued in run["topups"][1:]]
    intervals_ms.sort()
    slack.sort()
    period_ms = runs[-1]["period_us"] / 1e3
    played_s = sum((run["last_point_us"] - run["first_point_us"]) / 1e6
                   for run in runs if run["points"])

    print(f"engine runs            {len(runs)} (each ended by a stop: "
          f"{'yes' if all(run['stopped'] for run in runs) else 'NO'})")
    print(f"output played          {played_s:.1f} s, a point every {period_ms:g} ms, "
          f"queue of {runs[-1]['depth']}")
    print(f"points played          {points}")
    print(f"underruns              {underruns} empty slots in {underrun_runs} runs")
    print(f"top-ups                {sum(len(run['topups']) for run in runs)}")
    if intervals_ms:
        print(f"top-up interval        p50 {percentile(intervals_ms, 0.50):.3f} ms, "
              f"p99 {percentile(intervals_ms, 0.99):.3f} ms, max {intervals_ms[-1]:.3f} ms, "
              f"min {intervals_ms[0]:.3f} ms")
    if slack:
        print(f"slack at top-up        min {slack[0]} points ({slack[0] * period_ms:g} ms), "
              f"p1 {percentile(slack, 0.01)} points, p50 {percentile(slack, 0.50)} points")
    # A line the calling script picks up for its verdict.
    print(f"UNDERRUNS={underruns}")


if __name__ == "__main__":
    main()
