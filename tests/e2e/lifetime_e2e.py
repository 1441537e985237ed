#!/usr/bin/env python3
"""End-to-end tests of how the real brellix-test program ends: on each termination signal, on
signals that keep coming while it shuts down, under nohup, and when its X display goes away. The
board's trace is read once the program has ended, so every line it wrote is in.

usage: lifetime_e2e.py --program PATH --xvfb PATH --xdotool PATH --import PATH CASE
(the nohup case runs as `nohup lifetime_e2e.py ... sighup_is_ignored_under_nohup`)
"""

import contextlib
import os
import signal
import subprocess
import sys
import time
from functools import partial

from e2e_harness import (ENOUGH_POINTS, EXIT_TIMEOUT_S, Failure, expect, expect_stopped_at_zero,
                         main, points_played, show)

# The longest the program may take to end once its display is gone.
LOST_DISPLAY_EXIT_S = 5.0
# Between two signals of the burst sent while the program shuts down.
BURST_INTERVAL_S = 0.001
INJECTED_STOP_ERROR = 13


def generate(program):
    program.press("alt+c")
    program.wait_for_trace(lambda events: points_played(events) >= ENOUGH_POINTS,
                           f"{ENOUGH_POINTS} points in the trace")


def wait_for_end(program, timeout_s, after):
    try:
        return program.process.wait(timeout=timeout_s)
    except subprocess.TimeoutExpired:
        raise Failure(f"the program did not end within {timeout_s:g} s of {after}")


def expect_one_run_stopped_at_zero(events):
    """One start of the engine, and at the end its stop and the channels at 0, nothing after."""
    starts = [event for event in events if event.name == "start"]
    expect(len(starts) == 1, f"expected one start, got {len(starts)}:\n" + show(starts))
    expect_stopped_at_zero(events[-2:])


def ends_generation_on(signal_number, program):
    generate(program)
    program.check_alive()
    program.process.send_signal(signal_number)
    code = wait_for_end(program, EXIT_TIMEOUT_S, signal.Signals(signal_number).name)
    expect(code == 0, f"the program ended with code {code}")
    expect_one_run_stopped_at_zero(program.trace())


def signals_during_shut_down_change_nothing(program):
    """SIGTERM, then all three signals again and again until the program has gone: whatever part
    of the shut-down they land in, it runs to its end."""
    generate(program)
    program.check_alive()
    program.process.send_signal(signal.SIGTERM)
    deadline = time.monotonic() + EXIT_TIMEOUT_S
    sent = 0
    while program.process.poll() is None:
        expect(time.monotonic() < deadline,
               f"the program did not end within {EXIT_TIMEOUT_S:g} s of SIGTERM")
        # An ended but unreaped process still holds its id, so no other process gets these.
        program.process.send_signal((signal.SIGTERM, signal.SIGINT, signal.SIGHUP)[sent % 3])
        sent += 1
        time.sleep(BURST_INTERVAL_S)
    code = program.process.returncode
    expect(code == 0, f"the program ended with code {code} after {sent} further signals")
    expect(sent >= 3, f"only {sent} further signals reached the program while it shut down")
    expect_one_run_stopped_at_zero(program.trace())


def signal_mask(pid, field):
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1], 16)
    raise Failure(f"no {field} in /proc/{pid}/status")


def has(mask, signal_number):
    return bool(mask & (1 << (signal_number - 1)))


def sighup_is_ignored_under_nohup(program):
    expect(signal.getsignal(signal.SIGHUP) == signal.SIG_IGN,
           "SIGHUP is not ignored here: run this case under nohup")
    pid = program.process.pid
    expect(has(signal_mask(pid, "SigIgn"), signal.SIGHUP),
           "the program no longer ignores SIGHUP, which it was started with ignored")
    caught = signal_mask(pid, "SigCgt")
    expect(has(caught, signal.SIGTERM) and has(caught, signal.SIGINT),
           "the program does not catch SIGTERM and SIGINT")
    generate(program)
    played = points_played(program.trace())
    program.process.send_signal(signal.SIGHUP)
    program.wait_for_trace(lambda events: points_played(events) > played + ENOUGH_POINTS,
                           "generation to go on after SIGHUP")
    code = program.end()
    expect(code == 0, f"the program ended with code {code} on SIGTERM")
    expect_one_run_stopped_at_zero(program.trace())


def display_server():
    """The id of the Xvfb that this harness started for the case: its only Xvfb child."""
    servers = []
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{entry}/stat", encoding="ascii", errors="replace") as stat:
                fields = stat.read()
        except (FileNotFoundError, ProcessLookupError):  # a process that has just ended
            continue
        # "pid (comm) state ppid ...", where comm may hold blanks and brackets.
        name = fields[fields.index("(") + 1:fields.rindex(")")]
        parent = int(fields[fields.rindex(")") + 2:].split()[1])
        if name == "Xvfb" and parent == os.getpid():
            servers.append(int(entry))
    expect(len(servers) == 1, f"expected one Xvfb started by this harness, found {servers}")
    return servers[0]


def kill_display(program):
    """Kills the X server as a crash would."""
    server = display_server()
    program.check_alive()
    os.kill(server, signal.SIGKILL)
    # A killed server leaves its socket behind.
    with contextlib.suppress(FileNotFoundError):
        os.remove("/tmp/.X11-unix/X" + program.env["DISPLAY"].lstrip(":"))


def expect_lost_display_ending(program):
    code = wait_for_end(program, LOST_DISPLAY_EXIT_S, "its display going away")
    expect(code == 1, f"the program ended with code {code}, not 1")
    printed = program.printed().splitlines()
    want = f"brellix-test: the display was lost (DISPLAY={program.env['DISPLAY']})"
    expect(printed == [want], f"expected the one line {want!r}, got {printed!r}")


def lost_display_stops_generation(program):
    generate(program)
    kill_display(program)
    expect_lost_display_ending(program)
    expect_one_run_stopped_at_zero(program.trace())


def set_phase_lengths(program, active, inactive):
    program.type_into("alt+a", active)
    program.type_into("alt+i", inactive)


def lost_display_in_active_phase_stops_generation(program):
    set_phase_lengths(program, "120", "1")
    program.press("alt+s")
    program.wait_for_trace(lambda events: points_played(events) >= ENOUGH_POINTS,
                           f"the active phase and {ENOUGH_POINTS} points in the trace")
    kill_display(program)
    expect_lost_display_ending(program)
    expect_one_run_stopped_at_zero(program.trace())


def lost_display_in_inactive_phase_writes_nothing(program):
    """A first active phase of 1 s ends; in the inactive phase of 3 s after it the display goes,
    and the board is left as that phase left it."""
    set_phase_lengths(program, "1", "3")
    program.press("alt+s")
    program.wait_for_trace(lambda events: any(event.name == "stop" for event in events),
                           "the end of the first active phase")
    kill_display(program)
    expect_lost_display_ending(program)
    events = program.trace()
    expect_one_run_stopped_at_zero(events)
    expect(sum(event.name == "stop" for event in events) == 1,
           "the board was stopped again:\n" + show(events[-8:]))


CASES = {
    "sigterm_stops_generation": ({}, partial(ends_generation_on, signal.SIGTERM)),
    "sigint_stops_generation": ({}, partial(ends_generation_on, signal.SIGINT)),
    "sighup_stops_generation": ({}, partial(ends_generation_on, signal.SIGHUP)),
    "signals_during_shut_down_change_nothing": ({}, signals_during_shut_down_change_nothing),
    "sighup_is_ignored_under_nohup": ({}, sighup_is_ignored_under_nohup),
    "lost_display_stops_generation": ({}, lost_display_stops_generation),
    "lost_display_with_a_failing_stop_zeroes_the_channels": (
        {"SIMBOARD_FAIL_STOP": str(INJECTED_STOP_ERROR)}, lost_display_stops_generation),
    "lost_display_in_active_phase_stops_generation": (
        {}, lost_display_in_active_phase_stops_generation),
    "lost_display_in_inactive_phase_writes_nothing": (
        {}, lost_display_in_inactive_phase_writes_nothing),
}


if __name__ == "__main__":
    sys.exit(main(CASES, __doc__.splitlines()[0]))
