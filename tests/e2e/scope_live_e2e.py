#!/usr/bin/env python3
"""End-to-end tests of brellix-scope started with no file, as from the menu: it must find the
running brellix-test by itself, through the live output its simulated board publishes in the
user's runtime folder.

Each case runs on a private Xvfb display, with XDG_RUNTIME_DIR a private folder of its own that
the tools and the scope share, and no SIMBOARD_TRACE that the scope could read. The scope's
caption names the board it shows ("Brellix Scope — brellix-test, pid N"), and the pixels of its
window show whether it draws the board's output. Two cases start it at twice the scale on a small
screen, where it must open within the screen, or at its least size where even that does not fit.

usage: scope_live_e2e.py --program PATH --scope PATH --xvfb PATH --xdotool PATH --import PATH
                         [--xprop PATH] [--screenshot PNG] CASE
"""

import os
import signal
import subprocess
import sys
import tempfile
import time

from e2e_harness import (WINDOW_CAPTION, WINDOW_TIMEOUT_S, Failure, Program, Tools, exact_name,
                         expect, find_window, private_display, wait_until)
from scope_e2e import (CHANNEL_COLOURS, ENOUGH_COLUMNS, SCREEN, Scope, print_outputs,
                       scope_arguments)

NO_BOARD_CAPTION = "Brellix Scope — no board"
# Screens smaller than the scope's usual 1100 x 640 at twice the scale (2200 x 1280): one that holds
# its least size (480 x 373 at 1x), and one that does not.
SMALL_SCREEN = (1280, 900)
TINY_SCREEN = (800, 600)
# The colour of the scope's picture where nothing is drawn.
PICTURE_BACKGROUND = (16, 16, 20)


def caption_of(program):
    return f"Brellix Scope — brellix-test, pid {program.process.pid}"


class LiveScope(Scope):
    """brellix-scope with no argument, in the bench's environment: no SIMBOARD_TRACE to read."""

    def __init__(self, scope_program, bench, settings=None):  # pylint: disable=super-init-not-called
        self.program = bench
        self.output = open(os.path.join(bench.workdir, "scope.out"), "wb")
        self.process = subprocess.Popen([scope_program], env={**bench.env, **(settings or {})},
                                        stdin=subprocess.DEVNULL, stdout=self.output,
                                        stderr=subprocess.STDOUT)
        self.window = None

    def check_alive(self):
        code = self.process.poll()
        expect(code is None, f"the scope ended early with code {code}")

    def wait_for_window(self, caption, beside_the_tools=True):
        self.window = find_window(self.program.xdotool, caption, WINDOW_TIMEOUT_S)
        # Beside the tools' windows rather than over them (no window manager places it).
        if beside_the_tools:
            self.program.xdotool("windowmove", "--sync", self.window, "300", "0")

    def geometry(self):
        """Where the window is on the screen and how large: (x, y, width, height)."""
        printed = self.program.xdotool("getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=", 1) for line in printed.split())
        return tuple(int(values[name]) for name in ("X", "Y", "WIDTH", "HEIGHT"))

    def least_size(self):
        """The least size the window asks the window manager for (WM_NORMAL_HINTS), or None."""
        printed = subprocess.run([self.program.tools.xprop, "-id", self.window, "WM_NORMAL_HINTS"],
                                 env=self.program.env, check=True, capture_output=True, text=True,
                                 timeout=WINDOW_TIMEOUT_S).stdout
        for line in printed.splitlines():
            if "minimum size:" in line:
                width, height = line.split(":", 1)[1].split(" by ")
                return int(width), int(height)
        return None

    def caption(self):
        return self.program.xdotool("getwindowname", self.window).rstrip("\n")

    def wait_for_caption(self, caption, what):
        seen = []

        def shown():
            seen.append(self.caption())
            return seen[-1] == caption

        try:
            wait_until(shown, what, alive=self.check_alive)
        except Failure as failure:
            raise Failure(f"{failure}; the caption reads {seen[-1]!r}, not {caption!r}")

    def wait_for_output(self, what):
        for channel, colour in enumerate(CHANNEL_COLOURS):
            wait_until(lambda: self.columns_in(colour) >= ENOUGH_COLUMNS,
                       f"the scope to draw channel {channel} of {what}", alive=self.check_alive)

    def pick(self, downs):
        """Opens the board menu (B) and takes its entry `downs` down from the top."""
        self.program.xdotool("windowfocus", "--sync", self.window)
        self.program.xdotool("key", "b")
        # The menu takes the keys once it is up; it has no caption to wait for.
        wait_until(lambda: self.menu_is_up(), "the board menu", alive=self.check_alive)
        self.program.xdotool("key", *["Down"] * downs, "Return")

    def menu_is_up(self):
        try:
            found = self.program.xdotool("search", "--onlyvisible", "--pid",
                                         str(self.process.pid))
        except subprocess.CalledProcessError:
            return False
        return len(found.split()) > 1


class Bench:
    """The case's display and runtime folder, shared by the tools it starts (each in a folder of
    its own for its trace and output) and the scope."""

    def __init__(self, tools, display, workdir, screenshot=None):
        self.tools = tools
        self.screenshot = screenshot
        self.display = display
        self.workdir = workdir
        self.runtime = os.path.join(workdir, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.env = {name: value for name, value in os.environ.items()
                    if not name.startswith("SIMBOARD_")}
        self.env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=self.runtime,
                        DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(workdir, "no-bus"))
        self.started = []

    def xdotool(self, *arguments, timeout_s=WINDOW_TIMEOUT_S):
        return subprocess.run([self.tools.xdotool, *arguments], env=self.env, check=True,
                              capture_output=True, text=True, timeout=timeout_s).stdout

    def start(self, continuous=True):
        folder = os.path.join(self.workdir, f"tool{len(self.started)}")
        os.mkdir(folder)
        program = Program(self.tools, self.display, folder, {"XDG_RUNTIME_DIR": self.runtime})
        self.started.append(program)
        # Found by its process: the tools' windows all have one caption.
        program.window = wait_until(lambda: self.window_of(program), "the tool's window",
                                    alive=program.check_alive)
        wait_until(lambda: program.log_pane_pixels() == "light", "the tool's window painted",
                   alive=program.check_alive)
        if continuous:
            program.press("alt+c")
        return program

    @staticmethod
    def window_of(program):
        try:
            # --all: the window of this process and of this caption, not of either.
            found = program.xdotool("search", "--all", "--onlyvisible", "--pid",
                                    str(program.process.pid), "--name", exact_name(WINDOW_CAPTION))
        except subprocess.CalledProcessError:
            return None
        return found.split()[0] if found.split() else None

    def ring_of(self, program):
        return os.path.join(self.runtime, "brellix-test", f"board-{program.process.pid}.ring")

    def close(self):
        for program in self.started:
            program.close()


def tool_then_scope(bench, scope_program):
    tool = bench.start()
    scope = LiveScope(scope_program, bench)
    try:
        scope.wait_for_window(caption_of(tool))
        scope.wait_for_output("the tool started before it")
        tool.press("alt+c")
        tool.end()
        scope.wait_for_caption(caption_of(tool) + " (ended)", "the scope to say the board ended")
        expect(not os.path.exists(bench.ring_of(tool)), "the ended tool left its ring behind")
        # The last picture stays.
        expect(scope.columns_in(CHANNEL_COLOURS[0]) > 0, "the ended board's picture is gone")
    finally:
        scope.close()


def scope_then_tool(bench, scope_program):
    scope = LiveScope(scope_program, bench)
    try:
        scope.wait_for_window(NO_BOARD_CAPTION)
        tool = bench.start()
        scope.wait_for_caption(caption_of(tool), "the scope to find the tool started after it")
        scope.wait_for_output("the tool started after it")
    finally:
        scope.close()


def two_tools(bench, scope_program):
    older = bench.start()
    newer = bench.start()
    scope = LiveScope(scope_program, bench)
    try:
        scope.wait_for_window(caption_of(newer))
        scope.wait_for_output("the newer tool")
        # The menu: "Follow the newest board", then the boards, newest first.
        scope.pick(3)
        scope.wait_for_caption(caption_of(older), "the scope to show the older tool, picked")
        # Shown, it stays while a newer tool starts, for ten of the scope's looks at least.
        newest = bench.start(continuous=False)
        wait_until(lambda: os.path.exists(bench.ring_of(newest)), "the newest tool's ring")
        time.sleep(0.5)
        expect(scope.caption() == caption_of(older), "the tool shown gave way to a newer one")
        older.end()
        # Ended, its last picture stays: the tools that ran meanwhile are left to the Board menu.
        scope.wait_for_caption(caption_of(older) + " (ended)", "the scope to say the board ended")
        time.sleep(0.5)
        expect(scope.caption() == caption_of(older) + " (ended)",
               "the ended tool gave way to one that was running already")
        expect(scope.columns_in(CHANNEL_COLOURS[0]) > 0, "the ended board's picture is gone")
        # A tool started after the end (the user starting it again) is shown.
        again = bench.start()
        scope.wait_for_caption(caption_of(again), "the scope to show the tool started again")
    finally:
        scope.close()


def killed_and_started_again(bench, scope_program):
    killed = bench.start()
    wait_until(lambda: os.path.exists(bench.ring_of(killed)), "the tool's ring")
    killed.process.send_signal(signal.SIGKILL)
    killed.process.wait()
    expect(os.path.exists(bench.ring_of(killed)), "a killed tool's ring is there until looked at")
    # The next tool's board removes what the killed one left.
    again = bench.start()
    expect(not os.path.exists(bench.ring_of(killed)), "the next tool left the stale ring")
    scope = LiveScope(scope_program, bench)
    try:
        scope.wait_for_window(caption_of(again))
        scope.wait_for_output("the tool started again")
        again.process.send_signal(signal.SIGKILL)
        again.process.wait()
        scope.wait_for_caption(caption_of(again) + " (ended)", "the scope to see the kill")
        wait_until(lambda: not os.path.exists(bench.ring_of(again)),
                   "the scope to remove the killed tool's ring")
        last = bench.start()
        scope.wait_for_caption(caption_of(last), "the scope to find the tool started again")
        scope.wait_for_output("the tool started again after the kill")
        expect(sorted(os.listdir(os.path.join(bench.runtime, "brellix-test"))) ==
               [os.path.basename(bench.ring_of(last))], "only the running tool's ring is left")
    finally:
        scope.close()


def opens_at_twice_the_scale(bench, scope_program, screen):
    """The scope at twice the scale on `screen`: within it where its least size fits, else at
    that size from the screen's top left; either way never under its least size."""
    scope = LiveScope(scope_program, bench, {"QT_SCALE_FACTOR": "2"})
    try:
        scope.wait_for_window(NO_BOARD_CAPTION, beside_the_tools=False)
        x, y, width, height = scope.geometry()
        least = scope.least_size()
        shown = f"{width} x {height} at {x}, {y} on a {screen[0]} x {screen[1]} screen"
        expect(least is not None, f"the scope asks for no least size ({shown})")
        expect(width >= least[0] and height >= least[1],
               f"the scope opens at {shown}, under its least size {least[0]} x {least[1]}")
        if least[0] <= screen[0] and least[1] <= screen[1]:
            expect(x >= 0 and y >= 0 and x + width <= screen[0] and y + height <= screen[1],
                   f"the scope opens at {shown}, not within the screen")
        else:
            expect((x, y, width, height) == (0, 0, *least),
                   f"the scope opens at {shown}, not at its least size {least[0]} x {least[1]} "
                   "from the screen's top left")
        # Painted, for the screenshot.
        wait_until(lambda: scope.columns_in(PICTURE_BACKGROUND) > 0, "the scope's picture",
                   alive=scope.check_alive)
        if bench.screenshot:
            subprocess.run([bench.tools.import_, "-window", "root", bench.screenshot],
                           env=bench.env, check=True, timeout=10)
    finally:
        scope.close()


def small_screen_at_twice_the_scale(bench, scope_program):
    opens_at_twice_the_scale(bench, scope_program, SMALL_SCREEN)


def tiny_screen_at_twice_the_scale(bench, scope_program):
    opens_at_twice_the_scale(bench, scope_program, TINY_SCREEN)


CASES = {case.__name__: case for case in
         (tool_then_scope, scope_then_tool, two_tools, killed_and_started_again,
          small_screen_at_twice_the_scale, tiny_screen_at_twice_the_scale)}
# The screen of a case, where it is not the one the others share.
SCREENS = {small_screen_at_twice_the_scale.__name__: "%dx%dx24" % SMALL_SCREEN,
           tiny_screen_at_twice_the_scale.__name__: "%dx%dx24" % TINY_SCREEN}


def main():
    parser = scope_arguments(__doc__.splitlines()[0])
    parser.add_argument("--xprop", default="xprop")
    parser.add_argument("--screenshot", help="a picture of the screen, where a case takes one")
    parser.add_argument("case", choices=sorted(CASES))
    arguments = parser.parse_args()
    tools = Tools(arguments.program, arguments.xvfb, arguments.xdotool, arguments.import_,
                  xprop=arguments.xprop)
    with tempfile.TemporaryDirectory(prefix="brellix-scope-live-e2e-") as workdir:
        started = None
        try:
            screen = SCREENS.get(arguments.case, SCREEN)
            with private_display(tools.xvfb, workdir, screen) as display:
                started = Bench(tools, display, workdir, arguments.screenshot)
                try:
                    CASES[arguments.case](started, arguments.scope)
                finally:
                    started.close()
        except (Failure, subprocess.SubprocessError) as failure:
            print(f"FAIL {arguments.case}: {failure}", file=sys.stderr)
            outputs = [os.path.join(workdir, "scope.out")]
            if started is not None:
                outputs += [program.output_path for program in started.started]
            print_outputs(outputs)
            return 1
    print(f"PASS {arguments.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
