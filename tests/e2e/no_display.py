#!/usr/bin/env python3
"""A real program, brellix-test or brellix-scope, started where it can open no display: one line on
stderr that names the program and the display variables, nothing on stdout, exit status 1 (not
Qt's abort), and nothing left in the user's runtime folder (brellix-test's board publishes its live
output there as the program starts).

usage: no_display.py --program PATH
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

START_TIMEOUT_S = 30.0
# A display that no server serves: its socket would be /tmp/.X11-unix/X65000.
NO_SERVER = ":65000"

# Each case: what the environment sets among the variables that choose the display, and the line
# after the program's name.
CASES = [
    ("nothing set, the platform's default",
     {},
     ": no display could be opened (DISPLAY is not set, WAYLAND_DISPLAY is not set)"),
    ("both named empty, as not set",
     {"DISPLAY": "", "WAYLAND_DISPLAY": ""},
     ": no display could be opened (DISPLAY is not set, WAYLAND_DISPLAY is not set)"),
    ("X named, no X server there",
     {"DISPLAY": NO_SERVER},
     f": no display could be opened (DISPLAY={NO_SERVER}, WAYLAND_DISPLAY is not set)"),
    ("X asked for by name, no X server there",
     {"DISPLAY": NO_SERVER, "QT_QPA_PLATFORM": "xcb"},
     ": no display could be opened "
     f"(DISPLAY={NO_SERVER}, WAYLAND_DISPLAY is not set, QT_QPA_PLATFORM=xcb)"),
]
CHOOSING = ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE")


def run(command, settings=None):
    """The command run to its end where no display is named, with `settings` added, in a runtime
    folder of its own; answers its result and what it left in that folder."""
    with tempfile.TemporaryDirectory(prefix="no-display-") as runtime:
        env = {name: value for name, value in os.environ.items() if name not in CHOOSING}
        env.update(settings or {}, XDG_RUNTIME_DIR=runtime)
        result = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, timeout=START_TIMEOUT_S)
        left = sorted(os.path.relpath(os.path.join(folder, name), runtime)
                      for folder, folders, files in os.walk(runtime) for name in folders + files)
        return result, left


def problems_of(run_and_left, status, stdout, stderr):
    """What is wrong with a finished run: its status, stdout and stderr, which must each match a
    pattern whole (the empty pattern: nothing printed), and anything left in its runtime folder."""
    result, left = run_and_left
    problems = [f"left {', '.join(left)} in the runtime folder"] if left else []
    if result.returncode != status:
        problems.append(f"exit status {result.returncode}, not {status}")
    for stream, pattern, printed in (("stdout", stdout, result.stdout),
                                     ("stderr", stderr, result.stderr)):
        if not re.fullmatch(pattern, printed, re.DOTALL):
            problems.append(f"{stream} {printed!r} does not match {pattern!r}")
    return problems


def report(outcomes):
    """Prints the problems of each (name, problems) and a count; answers the exit status."""
    outcomes = list(outcomes)
    failures = 0
    for name, problems in outcomes:
        for problem in problems:
            print(f"FAIL {name}: {problem}", file=sys.stderr)
        failures += bool(problems)
    print(f"{len(outcomes) - failures} passed, {failures} failed")
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    program = parser.parse_args().program
    named = os.path.basename(program)
    return report((name, problems_of(run([program], settings), 1, "",
                                     re.escape(named + line + "\n")))
                  for name, settings, line in CASES)


if __name__ == "__main__":
    sys.exit(main())
