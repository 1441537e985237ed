#!/usr/bin/env python3
"""End-to-end test of brellix-scope following the trace of a real brellix-test run.

On a private Xvfb display: brellix-test with the simulated board, then brellix-scope on the
board's trace before the trace exists (it must wait for it); each window carries its program's
icon. Continuous is set: the scope must draw
the pulse train on channels 0 to 2 while the file grows. Continuous is cleared: the scope must
show the stop. Then brellix-scope --snapshot draws the whole trace into a picture, which must show
the same. A screenshot of the screen is left where --screenshot says, to be looked at.

With --wine, both programs are the Windows build run under wine, as e2e_harness.py runs
brellix-test.exe.

usage: scope_e2e.py --program PATH --scope PATH --xvfb PATH --xdotool PATH --import PATH
                    [--xclip PATH] [--xprop PATH] [--wine PATH] [--screenshot PNG]
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import zlib

from e2e_harness import (ICON_FILL, LOG_PANE_INSIDE, Failure, Program, Tools, expect,
                         expect_window_icon, failure_status,
                         find_window, points_played, private_display, wait_until)

SCREEN = "1400x720x24"
SCOPE_CAPTION = "Brellix Scope — board.trace"
# As the scope draws them: channels 0, 1 and 2, and the stop mark.
CHANNEL_COLOURS = ((255, 214, 0), (0, 200, 255), (255, 96, 208))
STOP_COLOUR = (255, 80, 80)
# The screen's fill in packaging/brellix-scope.svg, opaque, as ARGB.
SCOPE_ICON_FILL = 0xFF11161B
# The default sweep (50 ms) across the plot shows more than a cycle of heights; a drawn channel
# colours a few hundred columns, an empty plot none.
ENOUGH_COLUMNS = 200
ENOUGH_POINTS = 400


def columns_in(width, height, pixels, colour, stride=3):
    """How many columns of a picture (rows of `stride` bytes a pixel, red first) hold a pixel of
    exactly `colour`."""
    wanted = bytes(colour)
    columns = set()
    for y in range(height):
        row = pixels[stride * width * y:stride * width * (y + 1)]
        at = row.find(wanted)
        while at >= 0:
            if at % stride == 0:
                columns.add(at // stride)
            at = row.find(wanted, at + 1)
    return len(columns)


def read_png(path):
    """An 8-bit RGB or RGBA PNG, not interlaced, as (width, height, bytes a pixel, pixels)."""
    with open(path, "rb") as picture:
        data = picture.read()
    expect(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is no PNG")
    at, compressed, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunk = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", chunk)
        elif kind == b"IDAT":
            compressed += chunk
        at += 12 + length
    width, height, depth, colour_type, _, _, interlace = header
    expect(depth == 8 and colour_type in (2, 6) and not interlace,
           f"{path}: not an 8-bit RGB(A) PNG without interlacing")
    stride = 3 if colour_type == 2 else 4
    raw = zlib.decompress(compressed)
    row_bytes = stride * width
    pixels = bytearray()
    previous = bytearray(row_bytes)
    for y in range(height):
        start = y * (row_bytes + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + row_bytes])
        for i in range(row_bytes):
            left = row[i - stride] if i >= stride else 0
            up = previous[i]
            up_left = previous[i - stride] if i >= stride else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - up_left
                nearest = min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                              (abs(guess - up_left), 2, up_left))[2]
                row[i] = (row[i] + nearest) & 0xFF
        pixels += row
        previous = row
    return width, height, stride, bytes(pixels)


def command(tools, *arguments):
    """A program of the build with its arguments, under wine for the Windows build."""
    return [tools.wine, *arguments] if tools.wine else list(arguments)


class Scope:
    def __init__(self, scope_program, program, workdir):
        self.program = program
        self.output = open(os.path.join(workdir, "scope.out"), "wb")
        # The trace as the board's program names it: a path on wine's Z: drive under wine.
        self.process = subprocess.Popen(
            command(program.tools, scope_program, program.env["SIMBOARD_TRACE"]),
            env=program.env, stdin=subprocess.DEVNULL, stdout=self.output,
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
        self.window = find_window(self.program.xdotool, SCOPE_CAPTION,
                                  self.program.window_timeout_s)
        # Beside the tool's window rather than over it (there is no window manager to place them;
        # wine puts a window in the middle of the screen).
        self.program.xdotool("windowmove", "--sync", self.program.window, "0", "0")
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
        return columns_in(*self.pixels(), colour)


def activate(program, window, x, y):
    """Under wine, keys go to the window that wine holds active, whatever has the X focus: a click
    at x, y in `window` (where it changes nothing) makes it the active one, as a user would."""
    if program.tools.wine:
        program.xdotool("mousemove", "--sync", "--window", window, str(x), str(y))
        program.xdotool("click", "1")


def expect_snapshot_of_the_run(tools, scope_program, program, workdir):
    """brellix-scope --snapshot of the finished trace: every channel drawn, and the stop."""
    picture = os.path.join(workdir, "snapshot.png")
    picture_argument = picture
    if tools.wine:
        picture_argument = "Z:" + picture.replace("/", "\\")
    run = subprocess.run(command(tools, scope_program, "--snapshot", picture_argument,
                                 program.env["SIMBOARD_TRACE"]),
                         env=program.env, stdin=subprocess.DEVNULL, capture_output=True,
                         text=True, timeout=program.window_timeout_s)
    expect(run.returncode == 0 and os.path.exists(picture),
           f"the snapshot ended with code {run.returncode} and wrote "
           f"{'a' if os.path.exists(picture) else 'no'} picture:\n{run.stdout}{run.stderr}")
    width, height, stride, pixels = read_png(picture)
    for channel, colour in enumerate(CHANNEL_COLOURS):
        columns = columns_in(width, height, pixels, colour, stride)
        expect(columns >= ENOUGH_COLUMNS,
               f"the snapshot draws channel {channel} in {columns} columns only")
    expect(columns_in(width, height, pixels, STOP_COLOUR, stride) > 0,
           "the snapshot marks no stop")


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
            expect_window_icon(program, program.window, ICON_FILL)
            expect_window_icon(program, scope.window, SCOPE_ICON_FILL)

            activate(program, program.window, *LOG_PANE_INSIDE)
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
            # A click on its status line, left, activates the scope.
            _, height, _ = scope.pixels()
            activate(program, scope.window, 100, height - 6)
            program.xdotool("windowfocus", "--sync", scope.window)
            program.xdotool("key", "w")
            wait_until(lambda: scope.columns_in(STOP_COLOUR) > 0, "the scope to mark the stop",
                       alive=scope.check_alive)
            subprocess.run([tools.import_, "-window", "root", screenshot], env=program.env,
                           check=True, timeout=10)
            expect_snapshot_of_the_run(tools, scope_program, program, workdir)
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
    parser.add_argument("--xprop", default="xprop")
    parser.add_argument("--wine", help="run the Windows programs under this wine")
    parser.add_argument("--screenshot", default=None)
    arguments = parser.parse_args()
    tools = Tools(arguments.program, arguments.xvfb, arguments.xdotool, arguments.import_,
                  arguments.xclip, arguments.wine, xprop=arguments.xprop)
    with tempfile.TemporaryDirectory(prefix="brellix-scope-e2e-") as workdir:
        screenshot = arguments.screenshot or os.path.join(workdir, "screen.png")
        try:
            run(tools, arguments.scope, workdir, screenshot)
        except (Failure, subprocess.SubprocessError) as failure:
            print(f"FAIL scope_follows_a_run: {failure}", file=sys.stderr)
            print_outputs(os.path.join(workdir, name) for name in ("program.out", "scope.out"))
            return failure_status(failure)
    print(f"PASS scope_follows_a_run (screenshot: {arguments.screenshot or 'not kept'})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
