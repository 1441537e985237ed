"""The harness of the end-to-end tests: what every case needs to drive the real programs.

A private Xvfb display (no window manager) per case; the brellix-test process on it with the
simulated board beside it, its window found and driven with xdotool, its picture read with
ImageMagick's import and its clipboard with xclip; and the board's trace (SIMBOARD_TRACE) read as
its oscilloscope. The program runs on a real clock, so every wait polls with a deadline. A copy of
the program may run beside the tests' stand-in for the vendor's libraries instead (--stand-in
FOLDER), whose calls are appended to a file (BRELLIX_STANDIN_CALLS).

With --wine, the program is the Windows build (brellix-test.exe) run under wine in the wine prefix
of the environment, on Qt's windows platform; each case then ends by closing the window (Alt+F4)
rather than by SIGTERM, as Windows has no such signal.

A file of cases hands `main` its cases by name; `main` runs the one named on the command line, or
with --list prints the names of those that run with the options given.
"""

import argparse
import contextlib
import os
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
SCREEN_SIZE = (640, 480)
# Enough played points to have seen the pulse train through more than one cycle of heights.
ENOUGH_POINTS = 40
# A point in the window within the log pane, which starts 80 px down.
LOG_PANE_INSIDE = (100, 150)
# The screen's fill in packaging/brellix-test.svg, opaque, as ARGB.
ICON_FILL = 0xFF0D1B24


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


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
def private_display(xvfb, workdir, screen="%dx%dx24" % SCREEN_SIZE):
    """Xvfb on a display number it picks itself, so parallel runs never collide, on its local
    socket only, never resetting when its last client leaves (a server that resets refuses the
    connections that come meanwhile, and tools come and go while a program starts), with one
    screen of `screen`; its messages go to xvfb.log in `workdir`. It runs in a session of its own, as an X server on a desktop does: where
    the kernel groups processes by session for the scheduler, it is not in its clients' group.
    The shell scripts start theirs alike, with scripts/xvfb.sh."""
    read_end, write_end = os.pipe()
    log = open(os.path.join(workdir, "xvfb.log"), "wb")
    server = subprocess.Popen(
        [xvfb, "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset", "-screen", "0",
         screen], pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log,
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
        # A setting of None takes the variable out of the program's environment.
        env.update(settings)
        env = {name: value for name, value in env.items() if value is not None}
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


def expect_stopped_at_zero(tail):
    expect([(event.name, event.fields) for event in tail] ==
           [("stop", ("", "", "")), ("direct", ("0", "0", "0"))],
           "expected a stop, then direct 0,0,0, and nothing after, got:\n" + show(tail))


def points_played(events):
    return sum(event.name == "point" for event in events)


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


def main(cases, description, windows_only=(), posix_only=(), stand_in=()):
    """Runs the case named on the command line, from `cases` (name: the simulated board's settings
    and the steps run once the window is up), or lists them (--list). Cases in `windows_only` run
    under wine alone, those in `posix_only` never do; those in `stand_in` run beside the stand-in
    pair, the window captioned as beside the vendor's libraries."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--list", action="store_true",
                        help="print the names of the cases that run with the options given")
    parser.add_argument("--program")
    parser.add_argument("--xvfb")
    parser.add_argument("--xdotool")
    parser.add_argument("--import", dest="import_")
    parser.add_argument("--xclip", default="xclip")
    parser.add_argument("--wine", help="run the Windows program under this wine")
    parser.add_argument("--end-session", help="the Windows helper that ends the session")
    parser.add_argument("--stand-in", help="the folder of the stand-in vendor libraries")
    parser.add_argument("--screenshot", help="a picture of the screen before the program ends")
    parser.add_argument("case", nargs="?", choices=sorted(cases))
    arguments = parser.parse_args()
    if arguments.list:
        # A stand-in case without --stand-in needs a stand-in pair put where a vendor's setup puts
        # its libraries, which only a script that did so knows to be there.
        for name in cases:
            if (name not in (posix_only if arguments.wine else windows_only) and
                    (name not in stand_in or arguments.stand_in)):
                print(name)
        return 0
    missing = [option for option in ("program", "xvfb", "xdotool", "import_", "case")
               if getattr(arguments, option) is None]
    if missing:
        parser.error("missing: " + ", ".join(option.rstrip("_") for option in missing))
    if arguments.case in windows_only and not (arguments.wine and arguments.end_session):
        parser.error(f"{arguments.case} is a case of the Windows program: give --wine and "
                     "--end-session")
    if arguments.case in posix_only and arguments.wine:
        parser.error(f"{arguments.case} is a case of the Linux program alone")
    tools = Tools(arguments.program, arguments.xvfb, arguments.xdotool, arguments.import_,
                  arguments.xclip, arguments.wine, arguments.end_session,
                  os.path.abspath(arguments.screenshot) if arguments.screenshot else None)
    settings, steps = cases[arguments.case]

    with tempfile.TemporaryDirectory(prefix="brellix-e2e-") as workdir:
        program = None
        caption = WINDOW_CAPTION
        try:
            if arguments.case in stand_in:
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
