#!/usr/bin/env python3
"""The real brellix-test program started where it can open no display: one line on stderr that
names the display variables, nothing on stdout, and exit status 1 (not Qt's abort).

usage: no_display.py --program PATH
"""

import argparse
import os
import subprocess
import sys

START_TIMEOUT_S = 30.0
# A display that no server serves: its socket would be /tmp/.X11-unix/X65000.
NO_SERVER = ":65000"

# Each case: what the environment sets among the variables that choose the display, and the line.
CASES = [
    ("nothing set, the platform's default",
     {},
     "brellix-test: no display could be opened "
     "(DISPLAY is not set, WAYLAND_DISPLAY is not set)"),
    ("X asked for by name, no X server there",
     {"DISPLAY": NO_SERVER, "QT_QPA_PLATFORM": "xcb"},
     "brellix-test: no display could be opened "
     f"(DISPLAY={NO_SERVER}, WAYLAND_DISPLAY is not set, QT_QPA_PLATFORM=xcb)"),
]
CHOOSING = ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE")


def run(program, settings):
    env = {name: value for name, value in os.environ.items() if name not in CHOOSING}
    env.update(settings)
    return subprocess.run([program], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=START_TIMEOUT_S)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    program = parser.parse_args().program
    failures = 0
    for name, settings, line in CASES:
        result = run(program, settings)
        problems = []
        if result.returncode != 1:
            problems.append(f"exit status {result.returncode}, not 1")
        if result.stderr != line + "\n":
            problems.append(f"stderr {result.stderr!r}, not the one line {line!r}")
        if result.stdout:
            problems.append(f"stdout {result.stdout!r}, not empty")
        for problem in problems:
            print(f"FAIL {name}: {problem}", file=sys.stderr)
        failures += bool(problems)
    print(f"{len(CASES) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
