#!/usr/bin/env python3
"""End-to-end tests of the real brellix-test program: its window driven as a user drives it.

Each case runs the program on a private display with the simulated board beside it (one, beside
the tests' stand-in for the vendor's libraries) and reads what reached the board; the harness that
starts and drives it is e2e_harness.py.

usage: brellix_e2e.py --program PATH --xvfb PATH --xdotool PATH --import PATH [--xclip PATH]
                     [--wine PATH [--end-session PATH]] [--stand-in FOLDER] [--screenshot PNG]
                     CASE
       brellix_e2e.py --list [--wine PATH] [--stand-in FOLDER]
"""

import os
import re
import subprocess
import sys
import time

from e2e_harness import (ENOUGH_POINTS, LOG_PANE_INSIDE, SCREEN_SIZE, WINDOW_CAPTION,
                         expect, expect_stopped_at_zero, main, points_played, show, wait_until)

# The calls that switching Continuous on and off makes, as the stand-in records them.
START_CALLS = ["AIOUSB_ReloadDeviceLinks", "ResolveDeviceIndex", "DACMultiDirect",
               "DACSetBoardRange", "Tervox_Start"]
STOP_CALLS = ["Tervox_Stop", "DACMultiDirect"]
# The application's title, which captions its error box.
APPLICATION_TITLE = "Brellix"
# A point in the window within the Start & Stop box (8, 32, 192 x 16), right of its caption.
START_STOP_ROW_RIGHT = (190, 40)
# The engine's start as the program asks for it: a point every 2500 us, a queue of 25 points.
START_FIELDS = ("2500", "25")
# The n-th queue call after the start fails; by then the first ticks have queued points.
FAILING_QUEUE_CALL = 100
INJECTED_QUEUE_ERROR = 31
# A failed look-up's error number, the system's own.
NO_DEVICE_ERROR_LINUX = 19  # ENODEV
NO_DEVICE_ERROR_WINDOWS = 1167  # ERROR_DEVICE_NOT_CONNECTED

# The program stopped (SIGSTOP) for these lengths while it generates, one after another: each
# longer than the 62.5 ms the engine's queue holds, so the output stands still.
STARVING_PAUSES_S = (0.25, 0.12, 0.4)
# What the log says of gaps in the output: one gap and its length, or those counted since.
GAP_LINE = re.compile(r"No output for about (\d+) ms\.")
COUNTED_GAPS_LINE = re.compile(
    r"(\d+) gaps? in \d+ s(?:, max (\d+) ms|: (\d+) ms)\.")
POINT_MS = 2.5
TICK_MS = 15

BASELINE = 32768
# Pulse heights by step mod 16 (odd steps); every even step is the mid-scale baseline.
PULSE_BY_STEP = {1: 49151, 3: 51551, 5: 57343, 7: 63136, 9: 65535, 11: 63136, 13: 57343, 15: 51551}



def pulse_code(step):
    return PULSE_BY_STEP.get(step % 16, BASELINE)


def expect_start_sequence(events):
    """Channels 0 to 2 at code 0, range 1, then the engine's start, before anything else."""
    head = [(event.name, event.fields) for event in events[:3]]
    expect(head == [("direct", ("0", "0", "0")), ("range", ("1", "", "")),
                    ("start", START_FIELDS + ("",))],
           "expected direct 0,0,0, range 1 and start 2500,25 first, got:\n" + show(events[:3]))


def expect_pulse_train(points):
    """The codes from step 1 on (the smallest pulse first), the same on all three channels."""
    for step, point in enumerate(points, start=1):
        want = (str(pulse_code(step)),) * 3
        expect(point.name == "point" and point.fields == want,
               f"point {step} should be {','.join(want)}, got {point}")


def output(events):
    """The events that are output, leaving out the marks of where each top-up began."""
    return [event for event in events if event.name != "topup"]


def continuous_plays_the_pulse_train(program):
    expect(program.shows_simulated_board_strip(), "no strip says the simulated board stands in")
    program.press("alt+c")
    program.wait_for_trace(lambda events: points_played(events) >= ENOUGH_POINTS,
                           f"{ENOUGH_POINTS} points in the trace")
    code = program.end()
    expect(code == 0, f"the program ended with code {code}")

    events = program.trace()
    underruns = [event for event in events if event.name == "underrun"]
    if program.tools.wine:
        # wine's timers on a machine shared with other work are not Windows' own: empty slots are
        # reported there, and the codes around them must still be the pulse train.
        if underruns:
            print(f"the engine ran dry {len(underruns)} times under wine:\n" + show(underruns))
    else:
        expect(not underruns, "the engine ran dry:\n" + show(underruns))
    expect_start_sequence(events)
    stop = next((i for i, event in enumerate(events) if event.name == "stop"), len(events))
    expect_pulse_train([event for event in output(events[3:stop]) if event.name != "underrun"])
    expect_stopped_at_zero(events[stop:])


def no_board_starts_nothing(program):
    program.press("alt+c")
    program.wait_for_log_line()  # the failed look-up
    # The system's own error number: no such device on Linux, device not connected on Windows.
    error = NO_DEVICE_ERROR_WINDOWS if program.tools.wine else NO_DEVICE_ERROR_LINUX
    program.click(*LOG_PANE_INSIDE)
    program.expect_box_text(program.window, f"Error {error} using diOnly.",
                            keys=("ctrl+a", "ctrl+c"))
    code = program.end()
    expect(code == 0, f"the program ended with code {code}")
    events = program.trace()
    expect(not events, "nothing should reach an absent board, got:\n" + show(events))


def queue_failure_stops_generation(program):
    program.press("alt+c")
    program.wait_for_trace(lambda events: any(event.name == "stop" for event in events),
                           "the stop after the failing queue call")
    program.wait_for_log_line()  # the queue error
    code = program.end()
    expect(code == 0, f"the program ended with code {code}")

    events = program.trace()
    expect_start_sequence(events)
    stop = next(i for i, event in enumerate(events) if event.name == "stop")
    # Whether the engine kept up is the first case's concern; here only the codes matter.
    points = [event for event in output(events[3:stop]) if event.name != "underrun"]
    expect(0 < len(points) < FAILING_QUEUE_CALL,
           f"{len(points)} points played before call {FAILING_QUEUE_CALL} failed")
    expect_pulse_train(points)
    # Closing the window with generation already off adds nothing.
    expect_stopped_at_zero(events[stop:])


def starved_output_is_told_in_the_log(program):
    """Every gap the board played is told in the log, and nothing else: the lines count as many gaps
    as the trace has runs of empty slots (those of a single slot may go untold), and the lengths
    they give agree with the trace's within one tick."""
    program.press("alt+c")
    program.wait_for_trace(lambda events: points_played(events) >= ENOUGH_POINTS,
                           f"{ENOUGH_POINTS} points in the trace")
    program.starve(STARVING_PAUSES_S)
    program.press("alt+c")  # the stop writes the gaps counted since the last line
    program.wait_for_trace(lambda events: any(event.name == "stop" for event in events),
                           "the stop")
    log = program.copied_log().splitlines()
    code = program.end()
    expect(code == 0, f"the program ended with code {code}")

    runs = [int(event.fields[0]) * POINT_MS for event in program.trace()
            if event.name == "underrun"]
    told = 0
    lengths = []
    for line in log:
        one = GAP_LINE.fullmatch(line)
        counted = COUNTED_GAPS_LINE.fullmatch(line)
        expect(one or counted, f"the log holds a line that tells of no gap: {line!r}")
        if one:
            told += 1
            lengths.append(("one", float(one[1])))
        else:
            told += int(counted[1])
            lengths.append(("longest", float(counted[2] or counted[3])))
    longer = [run for run in runs if run > POINT_MS]
    expect(len(longer) <= told <= len(runs),
           f"the log tells of {told} gaps, the trace has {len(runs)} runs of empty slots "
           f"({len(longer)} longer than a point): {runs} ms; the log:\n" + "\n".join(log))
    expect(len(longer) >= len(STARVING_PAUSES_S), f"the pauses left too few gaps: {runs} ms")
    # The first line tells of the first gap told; each later line of the longest it counted.
    kind, first = lengths[0]
    before_first_longer = runs[:runs.index(longer[0]) + 1]
    expect(kind == "one" and any(abs(run - first) <= TICK_MS for run in before_first_longer),
           f"the first line says {first} ms, the trace's first gaps are {runs[:3]} ms")
    print(f"the trace's gaps: {runs} ms; the log:\n" + "\n".join(log))
    longest_told = max(length for _, length in lengths)
    expect(abs(longest_told - max(runs)) <= TICK_MS,
           f"the longest gap told is {longest_told} ms, the trace's is {max(runs)} ms")


def write_picture(path, size):
    """A black picture in PPM, a format the toolkit reads by itself."""
    with open(path, "wb") as picture:
        picture.write(b"P6 %d %d 255\n" % (size, size) + bytes(3 * size * size))


def error_box_shows_the_text_as_typed(program):
    # Markup that would show a picture if the box rendered its text.
    picture_size = 320
    picture = os.path.join(os.path.dirname(program.trace_path), "picture.ppm")
    write_picture(picture, picture_size)
    markup = f'<img src="{picture}">'
    program.type_into("alt+a", markup)
    program.press("alt+s")
    box, caption, (_, _, _, height) = program.wait_for_box()
    expect(caption == APPLICATION_TITLE,
           f"the error box is captioned {caption!r}, not {APPLICATION_TITLE!r}")
    expect(height < picture_size, f"the box is {height} px tall: it shows the picture")
    program.expect_box_text(box, f"'{markup}' is not a valid integer value.")
    program.close_box(box)

    # A long text keeps the box within the screen, and all of it is there.
    # Clears Start & Stop, which enables the edits again: a click in its row right of its caption,
    # which, unlike Alt+S (a click 100 ms later), lands before the keys that follow.
    program.click(*START_STOP_ROW_RIGHT)
    digits = "9" * 400
    program.type_into("alt+a", digits)
    program.press("alt+s")
    box, caption, (x, y, width, height) = program.wait_for_box()
    expect(caption == APPLICATION_TITLE, f"the second box is captioned {caption!r}")
    expect(x >= 0 and y >= 0 and x + width <= SCREEN_SIZE[0] and y + height <= SCREEN_SIZE[1],
           f"the box at {x},{y} sized {width}x{height} leaves the {SCREEN_SIZE} screen")
    program.expect_box_text(box, f"'{digits}' is not a valid integer value.")
    program.close_box(box)

    code = program.end()
    expect(code == 0, f"the program ended with code {code}")
    expect(not program.trace(), "a refused length reached the board:\n" + show(program.trace()))


def session_end_stops_generation(program):
    """Windows logs off: the window is asked whether the session may end and told that it ends,
    and the process is ended the moment that is answered, without the window being closed."""
    program.press("alt+c")
    program.wait_for_trace(lambda events: points_played(events) >= ENOUGH_POINTS,
                           f"{ENOUGH_POINTS} points in the trace")
    ender = subprocess.run([program.tools.wine, program.tools.end_session, WINDOW_CAPTION],
                           env=program.env, capture_output=True, text=True,
                           timeout=program.window_timeout_s)
    expect(ender.returncode == 0, "ending the session failed: " + ender.stderr)
    program.wait_for_exit("the end of the session")

    events = program.trace()
    expect_start_sequence(events)
    stop = next((i for i, event in enumerate(events) if event.name == "stop"), len(events))
    expect_stopped_at_zero(events[stop:])


# How long the output runs untouched, then with the save dialog open and in use.
QUIET_S = 3.0
# A gap longer than any the same run shows without the dialog, by more than two ticks, is the
# dialog's; so is one longer than twice what the engine's queue holds (a machine under load has
# gaps of its own, now and then, in either part of the run).
GAP_SLACK_MS = 2 * TICK_MS
QUEUE_MS = 25 * POINT_MS


def longest_gap_ms(events, from_us, to_us):
    """The longest run of empty slots that began within [from_us, to_us) of the board's clock."""
    return max((int(event.fields[0]) * POINT_MS for event in events
                if event.name == "underrun" and from_us <= event.t_us < to_us), default=0.0)


def save_dialog_leaves_the_output_going(program):
    """With Continuous on, the save dialog opens, is browsed (a folder typed into its name field,
    then its parent) and is cancelled, and the output runs on meanwhile: no gap in the trace
    while the dialog is up is longer than the longest of the same run without it."""
    program.press("alt+c")
    switched_on = time.monotonic()
    program.wait_for_trace(lambda events: points_played(events) >= ENOUGH_POINTS,
                           f"{ENOUGH_POINTS} points in the trace")
    quiet_from = time.monotonic()
    time.sleep(QUIET_S)
    dialog_from = time.monotonic()
    program.press("ctrl+s")
    dialog = wait_until(program.other_windows, "the save dialog", alive=program.check_alive)[0]
    folder = "Z:\\tmp" if program.tools.wine else "/tmp"
    for typed in (folder, ".."):
        program.xdotool("windowfocus", "--sync", dialog)
        program.xdotool("key", "ctrl+a")
        program.xdotool("type", "--delay", "2", typed)
        program.xdotool("key", "Return")
        time.sleep(0.5)

    def cancelled():
        # The first Escape may close the name field's list of completions rather than the dialog.
        if dialog in program.other_windows():
            program.xdotool("windowfocus", "--sync", dialog)
            program.xdotool("key", "Escape")
            return False
        return True

    wait_until(cancelled, "the save dialog to close", alive=program.check_alive, interval_s=0.3)
    time.sleep(1.0)  # what the dialog's end costs
    dialog_to = time.monotonic()
    program.press("alt+c")
    program.wait_for_trace(lambda events: any(event.name == "stop" for event in events),
                           "the stop")
    code = program.end()
    expect(code == 0, f"the program ended with code {code}")

    events = program.trace()
    start_us = next(event.t_us for event in events if event.name == "start")

    def board_us(moment):
        return start_us + int((moment - switched_on) * 1e6)

    quiet = longest_gap_ms(events, board_us(quiet_from), board_us(dialog_from))
    during = longest_gap_ms(events, board_us(dialog_from), board_us(dialog_to))
    print(f"longest gap: {quiet:g} ms in {QUIET_S:g} s untouched, {during:g} ms in the "
          f"{dialog_to - dialog_from:.1f} s of the dialog")
    for event in events:
        if event.name == "underrun" and event.t_us >= board_us(quiet_from):
            print(f"  {(event.t_us - board_us(dialog_from)) / 1000:+.0f} ms from the dialog's "
                  f"opening: {int(event.fields[0]) * POINT_MS:g} ms")
    expect(during <= max(quiet + GAP_SLACK_MS, 2 * QUEUE_MS),
           f"the output stood still for {during:g} ms while the save dialog was up, against at "
           f"most {quiet:g} ms without it")


def vendor_libraries_leave_the_caption_plain(program):
    """Beside the vendor's libraries (the stand-in pair) the window is captioned as ever, and
    Continuous drives them: their calls are recorded, and our board, absent, writes no trace."""
    expect(not program.shows_simulated_board_strip(), "the window says a simulated board stands in")
    program.press("alt+c")
    wait_until(lambda: program.stand_in_calls().count("Tervox_QueueMulti") >= ENOUGH_POINTS,
               f"{ENOUGH_POINTS} queue calls taken by the stand-in", alive=program.check_alive)
    if not program.tools.wine:
        # An engine whose answers do not show the queue's depth the program asked for: however late
        # the ticks, no gap is guessed.
        program.starve(STARVING_PAUSES_S)
        expect(program.log_pane_pixels() == "light", "the log says something of the stand-in")
    code = program.end()
    expect(code == 0, f"the program ended with code {code}")
    calls = program.stand_in_calls()
    expect(calls[:len(START_CALLS)] == START_CALLS,
           f"expected {START_CALLS} first, got {calls[:len(START_CALLS)]}")
    expect(calls[-len(STOP_CALLS):] == STOP_CALLS,
           f"expected {STOP_CALLS} last, got {calls[-len(STOP_CALLS):]}")
    middle = set(calls[len(START_CALLS):-len(STOP_CALLS)])
    expect(middle == {"Tervox_QueueMulti"}, f"between start and stop came {sorted(middle)}")
    expect(not os.path.exists(program.trace_path), "our simulated board wrote a trace")


def plays_and_says_nothing_without_a_runtime_folder(program):
    """With XDG_RUNTIME_DIR unset, as in a shell over su, the program plays and ends as ever, and
    prints nothing: no word from Qt about a runtime folder it does not use."""
    program.press("alt+c")
    program.wait_for_trace(lambda events: points_played(events) >= ENOUGH_POINTS,
                           f"{ENOUGH_POINTS} points in the trace")
    code = program.end()
    expect(code == 0, f"the program ended with code {code}")
    expect(program.printed() == "", f"the program printed {program.printed()!r}")


# Each case: the simulated board's settings, and the steps run once the window is up.
CASES = {
    "continuous_plays_the_pulse_train": ({}, continuous_plays_the_pulse_train),
    "no_board_starts_nothing": ({"SIMBOARD_ABSENT": "1"}, no_board_starts_nothing),
    "queue_failure_stops_generation": (
        {"SIMBOARD_FAIL_QUEUE": f"{INJECTED_QUEUE_ERROR}@{FAILING_QUEUE_CALL}"},
        queue_failure_stops_generation),
    "error_box_shows_the_text_as_typed": ({}, error_box_shows_the_text_as_typed),
    "session_end_stops_generation": ({}, session_end_stops_generation),
    "vendor_libraries_leave_the_caption_plain": ({}, vendor_libraries_leave_the_caption_plain),
    "starved_output_is_told_in_the_log": ({}, starved_output_is_told_in_the_log),
    "save_dialog_leaves_the_output_going": ({}, save_dialog_leaves_the_output_going),
    "plays_and_says_nothing_without_a_runtime_folder": (
        {"XDG_RUNTIME_DIR": None}, plays_and_says_nothing_without_a_runtime_folder),
}
# Cases of Windows alone, run under wine.
WINDOWS_CASES = {"session_end_stops_generation"}
# Cases of a copy of the program beside the stand-in pair (--stand-in).
STAND_IN_CASES = {"vendor_libraries_leave_the_caption_plain"}


# Cases of Linux alone: SIGSTOP, which Windows has not, and the XDG runtime folder.
# Under wine the save dialog's close holds the window's thread for two seconds, whichever dialog
# it is and with a window manager or without: wine's, not the program's, and run there by hand
# (docs/performance.md) until it is mended.
POSIX_CASES = {"starved_output_is_told_in_the_log",
               "plays_and_says_nothing_without_a_runtime_folder",
               "save_dialog_leaves_the_output_going"}


if __name__ == "__main__":
    sys.exit(main(CASES, __doc__.splitlines()[0], windows_only=WINDOWS_CASES,
                  posix_only=POSIX_CASES, stand_in=STAND_IN_CASES))
