#!/usr/bin/env python3
"""End-to-end test of brellix-scope following the trace of a real brellix-test run.

On a private Xvfb display: brellix-test with the simulated board, then brellix-scope on the
board's trace before the trace exists (it must wait for it). Continuous is set: the scope must draw
the pulse train on channels 0 to 2 while the file grows. Continuous is cleared: the scope must
show the stop. A screenshot of the screen is left where --screenshot says, to be looked at.

usage: scope_e2e.py --program PATH --scope PATH --xvfb PATH --xdotool PATH --import PATH
                    [--xclip PATH] [--screenshot PNG]
"""

import argparse
import os
import subprocess
import sys
import tempfile

from brellix_e2e import (WINDOW_TIMEOUT_S, Failure, Program, Tools, expect, find_window,
                         points_played, private_display, wait_until)

SCREEN = "1400x720x24"
SCOPE_CAPTION = "Brellix Scope — board.trace"
# As the scope draws them: channels 0, 1 and 2, and the stop mark.
CHANNEL_COLOURS = ((255, 214, 0), (0, 200, 255), (255, 96, 208))
STOP_COLOUR = (255, 80, 80)
# The default sweep (50 ms) across the plot shows more than a cycle of heights; a drawn channel
# colours a few hundred columns, an empty plot none.
ENOUGH_COLUMNS = 200
ENOUGH_POINTS = 400


class Scope:
    def __init__(self, scope_program, program, workdir):
        self.program = program
        self.output = open(os.path.join(workdir, "scope.out"), "wb")
        self.process = subprocess.Popen([scope_program, program.trace_path], env=program.env,
                                        stdin=subprocess.DEVNULL, stdout=self.output,
                                        stderr=subprocess.STDOUT)
        self.window = None

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.output.close()

    def check_alive(self):
        self.program.check_alive()
        code = self.process.poll()
        expect(code is None, f"the scope ended early with code {code}")

    def wait_for_window(self):
        self.window = find_window(self.program.xdotool, SCOPE_CAPTION, WINDOW_TIMEOUT_S)
        # Beside the tool's window rather than over it (there is no window manager to place it).
        self.program.xdotool("windowmove", "--sync", self.window, "290", "0")

    def pixels(self):
        """The window's picture as (width, height, RGB bytes)."""
        image = subprocess.run([self.program.tools.import_, "-window", self.window, "-depth", "8",
                                "ppm:-"], env=self.program.env, check=True, capture_output=True,
                               timeout=10).stdout
        magic, width, height, maxval = image.split(maxsplit=4)[:4]
        expect(magic == b"P6" and maxval == b"255", "import gave no 8-bit PPM image")
        width, height = int(width), int(height)
        return width, height, image[len(image) - 3 * width * height:]

    def columns_in(self, colour):
        """How many columns of the window hold a pixel of exactly `colour`."""
        width, height, pixels = self.pixels()
        wanted = bytes(colour)
        columns = set()
        for y in range(height):
            row = pixels[3 * width * y:3 * width * (y + 1)]
            at = row.find(wanted)
            while at >= 0:
                if at % 3 == 0:
                    columns.add(at // 3)
                at = row.find(wanted, at + 1)
        return len(columns)


def print_outputs(paths):
    """What the programs printed, each file that exists under its name, on standard error."""
    for path in paths:
        if os.path.exists(path):
            with open(path, encoding="utf-8", errors="replace") as output:
                name = os.path.join(os.path.basename(os.path.dirname(path)),
                                    os.path.basename(path))
                print(f"{name}:\n{output.read()}", file=sys.stderr)


def run(tools, scope_program, workdir, screenshot):
    with private_display(tools.xvfb, workdir, SCREEN) as display:
        program = Program(tools, display, workdir, {})
        scope = None
        try:
            program.wait_for_window()
            expect(not os.path.exists(program.trace_path), "the trace exists before any output")
            scope = Scope(scope_program, program, workdir)
            scope.wait_for_window()

            program.press("alt+c")
            program.wait_for_trace(lambda events: points_played(events) >= ENOUGH_POINTS,
                                   f"{ENOUGH_POINTS} points in the trace")
            for channel, colour in enumerate(CHANNEL_COLOURS):
                wait_until(lambda: scope.columns_in(colour) >= ENOUGH_COLUMNS,
                           f"the scope to draw channel {channel} while the trace grows",
                           alive=scope.check_alive)

            program.press("alt+c")
            program.wait_for_trace(lambda events: any(e.name == "stop" for e in events),
                                   "the stop in the trace")
            # The whole trace (W), with the stop at its end.
            program.xdotool("windowfocus", "--sync", scope.window)
            program.xdotool("key", "w")
            wait_until(lambda: scope.columns_in(STOP_COLOUR) > 0, "the scope to mark the stop",
                       alive=scope.check_alive)
            subprocess.run([tools.import_, "-window", "root", screenshot], env=program.env,
                           check=True, timeout=10)
        finally:
            if scope is not None:
                scope.close()
            program.close()


def scope_arguments(description):
    """The command line of a scope test: the two programs and the X tools."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--program", required=True)
    parser.add_argument("--scope", required=True)
    parser.add_argument("--xvfb", required=True)
    parser.add_argument("--xdotool", required=True)
    parser.add_argument("--import", dest="import_", required=True)
    return parser


def main():
    parser = scope_arguments(__doc__.splitlines()[0])
    parser.add_argument("--xclip", default="xclip")
    parser.add_argument("--screenshot", default=None)
    arguments = parser.parse_args()
    tools = Tools(arguments.program, arguments.xvfb, arguments.xdotool, arguments.import_,
                  arguments.xclip)
    with tempfile.TemporaryDirectory(prefix="brellix-scope-e2e-") as workdir:
        screenshot = arguments.screenshot or os.path.join(workdir, "screen.png")
        try:
            run(tools, arguments.scope, workdir, screenshot)
        except (Failure, subprocess.SubprocessError) as failure:
            print(f"FAIL scope_follows_a_run: {failure}", file=sys.stderr)
            print_outputs(os.path.join(workdir, name) for name in ("program.out", "scope.out"))
            return 1
    print(f"PASS scope_follows_a_run (screenshot: {arguments.screenshot or 'not kept'})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
