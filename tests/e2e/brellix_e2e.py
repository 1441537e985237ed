#!/usr/bin/env python3
"""End-to-end tests of the real brellix-test program.

Each case starts a private Xvfb display (no window manager), runs the program on it with the
simulated board beside it, presses keys with xdotool and reads the board's trace (SIMBOARD_TRACE)
as its oscilloscope. The program runs on a real clock, so every wait polls with a deadline. One
case runs a copy of the program beside the tests' stand-in for the vendor's libraries instead
(--stand-in FOLDER), whose calls are appended to a file (BRELLIX_STANDIN_CALLS).

With --wine, the program is the Windows build (brellix-test.exe) run under wine in the wine prefix
of the environment, on Qt's windows platform; each case then ends by closing the window (Alt+F4)
rather than by SIGTERM, as Windows has no such signal.

usage: brellix_e2e.py --program PATH --xvfb PATH --xdotool PATH --import PATH [--xclip PATH]
                     [--wine PATH [--end-session PATH]] [--stand-in FOLDER] [--screenshot PNG]
                     CASE
"""

import argparse
import contextlib
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, replace
from typing import Optional

# Bounds on each wait; the program and its display come up in well under a second unsanitised.
# Under wine, the first program in a prefix waits for wine's own services to start.
WINDOW_TIMEOUT_S = 10.0
WINE_WINDOW_TIMEOUT_S = 60.0
# Now and then wine ends a program before it has run a line of it: no output, and an end within
# moments of its start. A case that fails so exits with this status (EX_TEMPFAIL), which the
# Windows test scripts take as the one failure worth running the case again for.
WINE_EARLY_END_S = 2.0
WINE_ENDED_EARLY_STATUS = 75
POLL_TIMEOUT_S = 10.0
EXIT_TIMEOUT_S = 10.0
POLL_INTERVAL_S = 0.05

# The caption on our simulated board, which all but one case run on; beside the vendor's libraries
# (here the tests' stand-in for them) the window says nothing of a board.
WINDOW_CAPTION = "Brellix Test (simulated board)"
VENDOR_CAPTION = "Brellix Test"
# The height of the strip under the log pane that says the simulated board stands in.
SIMULATED_BOARD_STRIP_PX = 18
# Our libraries, which a copy of the program beside the stand-in must not find.
BOARD_LIBRARIES_LINUX = ("libAIOUSB.so", "libTervox.so", "libsimboard.so")
BOARD_LIBRARIES_WINDOWS = ("AIOUSB.dll", "Tervox.dll", "simboard.dll")
# The calls that switching Continuous on and off makes, as the stand-in records them.
START_CALLS = ["AIOUSB_ReloadDeviceLinks", "ResolveDeviceIndex", "DACMultiDirect",
               "DACSetBoardRange", "Tervox_Start"]
STOP_CALLS = ["Tervox_Stop", "DACMultiDirect"]
# The application's title, which captions its error box.
APPLICATION_TITLE = "Brellix"
SCREEN_SIZE = (640, 480)
# A point in the window within the Start & Stop box (8, 32, 192 x 16), right of its caption.
START_STOP_ROW_RIGHT = (190, 40)
# The engine's start as the program asks for it: a point every 2500 us, a queue of 25 points.
START_FIELDS = ("2500", "25")
# Enough played points to have seen the pulse train through more than one cycle of heights.
ENOUGH_POINTS = 40
# The n-th queue call after the start fails; by then the first ticks have queued points.
FAILING_QUEUE_CALL = 100
INJECTED_QUEUE_ERROR = 31
# A failed look-up's error number, the system's own.
NO_DEVICE_ERROR_LINUX = 19  # ENODEV
NO_DEVICE_ERROR_WINDOWS = 1167  # ERROR_DEVICE_NOT_CONNECTED
# A point in the window within the log pane, which starts 80 px down.
LOG_PANE_INSIDE = (100, 150)
# The screen's fill in packaging/brellix-test.svg, opaque, as ARGB.
ICON_FILL = 0xFF0D1B24

# The program stopped (SIGSTOP) for these lengths while it generates, one after another: each
# longer than the 62.5 ms the engine's queue holds, so the output stands still.
STARVING_PAUSES_S = (0.25, 0.12, 0.4)
# What the log says of gaps in the output: one gap and its length, or those counted since.
GAP_LINE = re.compile(r"The board's queue ran empty: about (\d+) ms without output\.")
COUNTED_GAPS_LINE = re.compile(
    r"(\d+) more gaps? in the last \d+ s, (?:the longest (\d+) ms|(\d+) ms long)\.")
POINT_MS = 2.5
TICK_MS = 15

BASELINE = 32768
# Pulse heights by step mod 16 (odd steps); every even step is the mid-scale baseline.
PULSE_BY_STEP = {1: 49151, 3: 51551, 5: 57343, 7: 63136, 9: 65535, 11: 63136, 13: 57343, 15: 51551}


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def pulse_code(step):
    return PULSE_BY_STEP.get(step % 16, BASELINE)


@dataclass(frozen=True)
class Event:
    t_us: int
    name: str
    fields: tuple

    def __str__(self):
        return ",".join((str(self.t_us), self.name) + self.fields)


def read_trace(path):
    """The complete lines of the trace so far (the board flushes it in blocks and at every stop)."""
    try:
        with open(path, encoding="ascii") as trace:
            text = trace.read()
    except FileNotFoundError:
        return []
    events = []
    for line in text.splitlines(keepends=True):
        if not line.endswith("\n"):
            break
        t_us, name, *fields = line.rstrip("\n").split(",")
        expect(len(fields) == 3, f"malformed trace line {line!r}")
        events.append(Event(int(t_us), name, tuple(fields)))
    return events


def show(events):
    return "\n".join(f"  {event}" for event in events)


def wait_until(condition, what, timeout_s=POLL_TIMEOUT_S, alive=None,
               interval_s=POLL_INTERVAL_S):
    deadline = time.monotonic() + timeout_s
    while True:
        result = condition()
        if result:
            return result
        if alive is not None:
            alive()
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout_s:g} s waiting for {what}")
        time.sleep(interval_s)


@contextlib.contextmanager
def private_display(xvfb, workdir, screen="%dx%dx24" % SCREEN_SIZE, options=()):
    """Xvfb on a display number it picks itself, so parallel runs never collide, on its local
    socket only, with one screen of `screen` and any further server `options`; its messages go to
    xvfb.log in `workdir`. It runs in a session of its own, as an X server on a desktop does: where
    the kernel groups processes by session for the scheduler, it is not in its clients' group.
    The shell scripts start theirs alike, with scripts/xvfb.sh."""
    read_end, write_end = os.pipe()
    log = open(os.path.join(workdir, "xvfb.log"), "wb")
    server = subprocess.Popen(
        [xvfb, "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0", screen,
         *options], pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log,
        stderr=subprocess.STDOUT, start_new_session=True)
    os.close(write_end)
    try:
        number = b""
        deadline = time.monotonic() + WINDOW_TIMEOUT_S
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                log.flush()
                with open(log.name, encoding="utf-8", errors="replace") as printed:
                    raise Failure("Xvfb reported no display number:\n" + printed.read())
            number += chunk
        yield ":" + number.decode().strip()
    finally:
        os.close(read_end)
        server.terminate()
        try:
            server.wait(timeout=EXIT_TIMEOUT_S)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
        log.close()


def exact_name(caption):
    """An extended regular expression, as xdotool takes, that matches `caption` alone."""
    return "^" + "".join("\\" + c if c in "\\.^$|?*+()[]{}" else c for c in caption) + "$"


def expect_window_icon(program, window, fill):
    """The window's icon, as the X window manager reads it (_NET_WM_ICON: width, height and the
    ARGB pixels of each size in turn), is the program's own: `fill`, the colour of the icon's
    screen, fills at least one pixel in 16 of each size (9 % of the smallest, more of the rest),
    as it fills no pixel of a default icon."""
    # All of it: xprop reads 250000 bytes of a property unless told more.
    printed = subprocess.run([program.tools.xprop, "-id", window, "-len", str(1 << 22), "-notype",
                              "-f", "_NET_WM_ICON", "32c", "=$0+", "_NET_WM_ICON"],
                             env=program.env, check=True, capture_output=True, text=True,
                             timeout=WINDOW_TIMEOUT_S).stdout
    expect("=" in printed, f"the window has no icon: {printed.strip()}")
    values = [int(value) for value in printed.split("=", 1)[1].split(",")]
    sizes = []
    while len(values) >= 2:
        width, height = values[:2]
        pixels = values[2:2 + width * height]
        expect(width > 0 and len(pixels) == width * height, "a malformed _NET_WM_ICON")
        filled = sum(pixel == fill for pixel in pixels)
        expect(16 * filled >= len(pixels),
               f"the window's {width}x{height} icon is not the program's: {filled} of "
               f"{len(pixels)} pixels are {fill:#010x}")
        sizes.append(width)
        values = values[2 + width * height:]
    expect(sizes, "the window's icon holds no picture")


class WineEndedEarly(Failure):
    """wine ended the program before it ran a line of it."""


def failure_status(failure):
    """The exit status of a case that failed with `failure`."""
    return WINE_ENDED_EARLY_STATUS if isinstance(failure, WineEndedEarly) else 1


def find_window(xdotool, caption, timeout_s, alive=None):
    """The first visible window captioned `caption`, searched with `xdotool(*arguments,
    timeout_s=...)`, which returns what xdotool prints, while `alive()` (where given) raises
    nothing. xdotool's search ends with status 1 on a BadWindow when a window it looks at goes away
    meanwhile, as the short-lived windows of a program that is starting do (wine's above all); it
    is searched again until the time is up."""
    deadline = time.monotonic() + timeout_s
    while True:
        if alive:
            alive()
        try:
            found = xdotool("search", "--sync", "--onlyvisible", "--name", exact_name(caption),
                            timeout_s=max(POLL_INTERVAL_S,
                                          min(POLL_TIMEOUT_S, deadline - time.monotonic())))
            return found.split()[0]
        except subprocess.TimeoutExpired:
            if time.monotonic() > deadline:
                raise Failure(f"no window captioned {caption!r} within {timeout_s:g} s")
        except subprocess.CalledProcessError as error:
            if time.monotonic() > deadline:
                raise Failure(f"no window captioned {caption!r} within {timeout_s:g} s; "
                              f"xdotool said:\n{error.stderr}")
        time.sleep(POLL_INTERVAL_S)


class Program:
    """The brellix-test process on the private display, with its trace and its window."""

    def __init__(self, tools, display, workdir, settings, caption=WINDOW_CAPTION):
        self.tools = tools
        self.caption = caption
        self.trace_path = os.path.join(workdir, "board.trace")
        self.calls_path = os.path.join(workdir, "stand-in.calls")
        self.output_path = os.path.join(workdir, "program.out")
        env = {name: value for name, value in os.environ.items()
               if not name.startswith("SIMBOARD_")}
        # The test presets pick Qt's offscreen platform; this program must reach the X server.
        env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=workdir,
                   SIMBOARD_TRACE=self.trace_path, BRELLIX_STANDIN_CALLS=self.calls_path)
        env.update(settings)
        command = [tools.program]
        if tools.wine:
            # Qt's own windows platform, which wine puts on the display; a path on wine's Z: drive,
            # which is the whole Unix file system.
            del env["QT_QPA_PLATFORM"]
            env.setdefault("WINEDEBUG", "-all")
            env["SIMBOARD_TRACE"] = "Z:" + self.trace_path.replace("/", "\\")
            env["BRELLIX_STANDIN_CALLS"] = "Z:" + self.calls_path.replace("/", "\\")
            command = [tools.wine, tools.program]
        # No session bus, as on a bench under Xvfb: the program stays off the desktop's bus, and
        # libdbus does not try to launch one for the private display.
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(workdir, "no-session-bus")
        self.env = env
        self.output = open(self.output_path, "wb")
        self.started = time.monotonic()
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                        stdout=self.output, stderr=subprocess.STDOUT)
        # When the process ended, to the moment: how soon is what tells wine's early end.
        self.ended = None
        threading.Thread(target=self.watch, daemon=True).start()
        self.window = None
        self.window_timeout_s = WINE_WINDOW_TIMEOUT_S if tools.wine else WINDOW_TIMEOUT_S

    def watch(self):
        self.process.wait()
        self.ended = time.monotonic()

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.tools.wine:
            # wine's services stay for a few seconds after the last program, on this case's
            # display; ended here, the next case's program starts them afresh on its own display
            # (the next Xvfb may well get the same number, and an old desktop on a dead server
            # would take it down).
            wineserver = os.path.join(os.path.dirname(self.tools.wine), "wineserver")
            subprocess.run([wineserver, "-k"], env=self.env, check=False,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run([wineserver, "-w"], env=self.env, check=False, timeout=EXIT_TIMEOUT_S)
        self.output.close()

    def printed(self):
        with open(self.output_path, encoding="utf-8", errors="replace") as output:
            return output.read()

    def check_alive(self):
        code = self.process.poll()
        expect(code is None, f"the program ended early with code {code}")

    def check_started(self):
        """Raises WineEndedEarly where wine has ended the program before it ran (no output, an
        end within WINE_EARLY_END_S of its start), and Failure where it has ended otherwise."""
        code = self.process.poll()
        if code is None:
            return
        self.process.wait()
        while self.ended is None:
            time.sleep(0.001)
        lasted_ms = (self.ended - self.started) * 1000
        self.output.flush()
        if self.tools.wine and not self.printed() and lasted_ms < WINE_EARLY_END_S * 1000:
            raise WineEndedEarly(f"wine ended the program before it ran: no output, code {code}, "
                                 f"{lasted_ms:.0f} ms after its start")
        raise Failure(f"the program ended with code {code} before its window showed, "
                      f"{lasted_ms:.0f} ms after its start")

    def xdotool(self, *arguments, timeout_s=WINDOW_TIMEOUT_S):
        return subprocess.run([self.tools.xdotool, *arguments], env=self.env, check=True,
                              capture_output=True, text=True, timeout=timeout_s).stdout

    def wait_for_window(self):
        self.window = find_window(self.xdotool, self.caption, self.window_timeout_s,
                                  alive=self.check_started)
        # Drawn and idle: the log pane painted, and empty as every run starts.
        wait_until(lambda: self.log_pane_pixels() == "light", "the window to be painted",
                   alive=self.check_alive)

    def press(self, keys):
        # Without a window manager, keys reach the window only once it holds the input focus.
        self.xdotool("windowfocus", "--sync", self.window)
        self.xdotool("key", keys)

    def pixels(self):
        """The window's picture: its width, its height, and its rows of RGB bytes."""
        image = subprocess.run([self.tools.import_, "-window", self.window, "-depth", "8", "ppm:-"],
                               env=self.env, check=True, capture_output=True,
                               timeout=WINDOW_TIMEOUT_S).stdout
        magic, width, height, maxval = image.split(maxsplit=4)[:4]
        expect(magic == b"P6" and maxval == b"255", "import gave no 8-bit PPM image")
        width, height = int(width), int(height)
        return width, height, image[len(image) - 3 * width * height:]  # rows follow the header

    def log_pane_pixels(self):
        """'light' while the log pane shows no text, 'text' once dark text is drawn in it."""
        width, height, pixels = self.pixels()
        # Inside the pane's frame, clear of its scroll bars: the pane starts 80 px down, and ends
        # above the strip that says the simulated board stands in, where it does.
        bottom = height - 24 - (SIMULATED_BOARD_STRIP_PX if self.caption == WINDOW_CAPTION else 0)
        darkest = 255
        for y in range(84, bottom):
            row = pixels[3 * width * y:3 * width * (y + 1)]
            for x in range(4, width - 24):
                darkest = min(darkest, max(row[3 * x:3 * x + 3]))
        if darkest >= 224:
            return "light"
        return "text" if darkest < 128 else "unclear"

    def shows_simulated_board_strip(self):
        """Whether the window's bottom row, at its left end, is the amber of the strip that says
        the simulated board stands in (the log pane's frame and scroll bar are grey there)."""
        width, height, pixels = self.pixels()
        red, green, blue = pixels[3 * width * (height - 2) + 6:3 * width * (height - 2) + 9]
        return red > 200 and 150 < green < 240 and blue < 120

    def wait_for_log_line(self):
        wait_until(lambda: self.log_pane_pixels() == "text", "a line in the log pane",
                   alive=self.check_alive)

    def wait_for_trace(self, condition, what):
        return wait_until(lambda: condition(read_trace(self.trace_path)), what,
                          alive=self.check_alive)

    def end(self):
        """Ends the program and returns its exit code: SIGTERM, as a bench script ends the tool on
        Linux; under wine, Alt+F4, which closes the window. With --screenshot, the screen is taken
        first, to be looked at."""
        self.check_alive()
        if self.tools.screenshot:
            subprocess.run([self.tools.import_, "-window", "root", self.tools.screenshot],
                           env=self.env, check=True, timeout=WINDOW_TIMEOUT_S)
        if self.tools.wine:
            self.press("alt+F4")
            how = "Alt+F4"
        else:
            self.process.send_signal(signal.SIGTERM)
            how = "SIGTERM"
        return self.wait_for_exit(how)

    def wait_for_exit(self, after):
        try:
            return self.process.wait(timeout=EXIT_TIMEOUT_S)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not end within {EXIT_TIMEOUT_S:g} s of {after}")

    def trace(self):
        return read_trace(self.trace_path)

    def stand_in_calls(self):
        """The names of the calls the stand-in libraries took so far, in order."""
        try:
            with open(self.calls_path, encoding="ascii") as calls:
                return calls.read().split()
        except FileNotFoundError:
            return []

    def copied_log(self):
        """The log pane's text as Ctrl+A, Ctrl+C copy it."""
        self.click(*LOG_PANE_INSIDE)
        self.press("ctrl+a")
        self.xdotool("key", "ctrl+c")
        return subprocess.run([self.tools.xclip, "-o", "-selection", "clipboard"], env=self.env,
                              capture_output=True, text=True, timeout=WINDOW_TIMEOUT_S).stdout

    def starve(self, pauses_s):
        """Stops the program for each of `pauses_s` in turn, with two busy loops loading the
        machine meanwhile, and lets it run half a second after each."""
        busy = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(2)]
        try:
            for pause_s in pauses_s:
                self.process.send_signal(signal.SIGSTOP)
                time.sleep(pause_s)
                self.process.send_signal(signal.SIGCONT)
                time.sleep(0.5)
        finally:
            for loop in busy:
                loop.kill()
                loop.wait()

    def click(self, x, y):
        """A mouse click at x, y in the window; the program takes it before any later key."""
        self.xdotool("mousemove", "--sync", "--window", self.window, str(x), str(y))
        self.xdotool("click", "1")

    def type_into(self, keys, text):
        """Focuses an edit by its label's key, then types `text` in place of its contents."""
        self.press(keys)
        self.xdotool("key", "ctrl+a")
        self.xdotool("type", "--delay", "2", text)

    def other_windows(self):
        """The program's visible windows besides the main one."""
        try:
            found = self.xdotool("search", "--onlyvisible", "--pid", str(self.process.pid))
        except subprocess.CalledProcessError:  # xdotool answers 1 when it finds none
            return []
        return [window for window in found.split() if window != self.window]

    def wait_for_box(self):
        """The error box: (its window, its caption, its geometry as X, Y, WIDTH, HEIGHT)."""
        box = wait_until(self.other_windows, "the error box", alive=self.check_alive)[0]
        caption = self.xdotool("getwindowname", box).rstrip("\n")
        shell = self.xdotool("getwindowgeometry", "--shell", box)
        fields = dict(line.split("=", 1) for line in shell.split())
        return box, caption, tuple(int(fields[name]) for name in ("X", "Y", "WIDTH", "HEIGHT"))

    def expect_box_text(self, box, expected, keys=("ctrl+c",)):
        """Copies the box's text with Ctrl+C (or `keys`) and reads the clipboard until it holds
        `expected` (a box just mapped may miss the first keys); fails with what it read last."""
        seen = []

        def copied():
            self.xdotool("windowfocus", "--sync", box)
            self.xdotool("key", *keys)
            seen.append(subprocess.run([self.tools.xclip, "-o", "-selection", "clipboard"],
                                       env=self.env, capture_output=True, text=True,
                                       timeout=WINDOW_TIMEOUT_S).stdout)
            return seen[-1] == expected

        try:
            wait_until(copied, "the box's text on the clipboard", alive=self.check_alive)
        except Failure:
            raise Failure(f"the box reads {seen[-1]!r}, not {expected!r}")

    def close_box(self, box):
        self.xdotool("windowfocus", "--sync", box)
        self.xdotool("key", "Return")
        wait_until(lambda: not self.other_windows(), "the error box to close",
                   alive=self.check_alive)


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


def expect_stopped_at_zero(tail):
    expect([(event.name, event.fields) for event in tail] ==
           [("stop", ("", "", "")), ("direct", ("0", "0", "0"))],
           "expected a stop, then direct 0,0,0, and nothing after, got:\n" + show(tail))


def output(events):
    """The events that are output, leaving out the marks of where each top-up began."""
    return [event for event in events if event.name != "topup"]


def points_played(events):
    return sum(event.name == "point" for event in events)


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


def expect_no_live_output_left(runtime):
    """Once the program has ended, however it ended, the live output its board published in the
    runtime folder (brellix-test/board-<pid>.ring) is gone, and the folder with it."""
    folder = os.path.join(runtime, "brellix-test")
    if os.path.exists(folder):
        raise Failure(f"the program left {folder} behind, holding {os.listdir(folder)}")


def copy_beside_stand_in(tools, stand_in, folder):
    """The program copied into `folder` with the stand-in libraries beside it, where it finds them
    as it would the vendor's. The Windows program takes the DLLs and plugin folders of its own
    folder along, our board's libraries left out."""
    os.makedirs(folder)
    program_folder = os.path.dirname(os.path.abspath(tools.program))
    ours = BOARD_LIBRARIES_WINDOWS if tools.wine else BOARD_LIBRARIES_LINUX
    if tools.wine:
        for entry in os.scandir(program_folder):
            if entry.is_dir():
                shutil.copytree(entry.path, os.path.join(folder, entry.name))
            elif entry.name.lower().endswith(".dll") and entry.name not in ours:
                shutil.copy2(entry.path, folder)
    for entry in os.scandir(stand_in):
        expect(entry.name in ours[:2], f"{entry.name} is not a library of the stand-in pair")
        shutil.copy2(entry.path, folder)
    copy = os.path.join(folder, os.path.basename(tools.program))
    shutil.copy2(tools.program, copy)
    return copy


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
}
# Cases of Windows alone, run under wine.
WINDOWS_CASES = {"session_end_stops_generation"}
# Cases of a copy of the program beside the stand-in pair (--stand-in).
STAND_IN_CASES = {"vendor_libraries_leave_the_caption_plain"}


@dataclass(frozen=True)
class Tools:
    program: str
    xvfb: str
    xdotool: str
    import_: str
    # Each only where a case needs it: the clipboard's reader, and the Windows program's wine and
    # session-ending helper; and where to leave a picture of the screen before the program ends.
    xclip: Optional[str] = None
    wine: Optional[str] = None
    end_session: Optional[str] = None
    screenshot: Optional[str] = None
    # The reader of X window properties, where a case reads one.
    xprop: Optional[str] = None


def main(cases=None):
    """Runs one case named on the command line, from `cases` (by default this file's own)."""
    cases = CASES if cases is None else cases
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--xvfb", required=True)
    parser.add_argument("--xdotool", required=True)
    parser.add_argument("--import", dest="import_", required=True)
    parser.add_argument("--xclip", default="xclip")
    parser.add_argument("--wine", help="run the Windows program under this wine")
    parser.add_argument("--end-session", help="the Windows helper that ends the session")
    parser.add_argument("--stand-in", help="the folder of the stand-in vendor libraries")
    parser.add_argument("--screenshot", help="a picture of the screen before the program ends")
    parser.add_argument("case", choices=sorted(cases))
    arguments = parser.parse_args()
    if arguments.case in WINDOWS_CASES and not (arguments.wine and arguments.end_session):
        parser.error(f"{arguments.case} is a case of the Windows program: give --wine and "
                     "--end-session")
    tools = Tools(arguments.program, arguments.xvfb, arguments.xdotool, arguments.import_,
                  arguments.xclip, arguments.wine, arguments.end_session,
                  os.path.abspath(arguments.screenshot) if arguments.screenshot else None)
    settings, steps = cases[arguments.case]

    with tempfile.TemporaryDirectory(prefix="brellix-e2e-") as workdir:
        program = None
        caption = WINDOW_CAPTION
        try:
            if arguments.case in STAND_IN_CASES:
                # Without --stand-in, the program as it is finds a stand-in pair where a vendor's
                # setup puts its libraries (an installed program, a pair in the system folder).
                if arguments.stand_in:
                    tools = replace(tools, program=copy_beside_stand_in(
                        tools, arguments.stand_in, os.path.join(workdir, "vendor")))
                caption = VENDOR_CAPTION
            with private_display(tools.xvfb, workdir) as display:
                program = Program(tools, display, workdir, settings, caption)
                try:
                    program.wait_for_window()
                    steps(program)
                    if not tools.wine:
                        expect_no_live_output_left(workdir)
                finally:
                    program.close()
        except (Failure, subprocess.SubprocessError) as failure:
            print(f"FAIL {arguments.case}: {failure}", file=sys.stderr)
            if program is not None:
                print("program output:\n" + program.printed(), file=sys.stderr)
                events = program.trace()
                print(f"trace ({len(events)} lines), first and last:\n" + show(events[:8]) +
                      "\n  ...\n" + show(events[-8:]), file=sys.stderr)
            return failure_status(failure)
    print(f"PASS {arguments.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
