#!/usr/bin/env python3
"""The two real programs' command lines, with no display to open: --help and --version answered on
stdout with status 0, an unknown option, a stray argument or a bad snapshot option refused on stderr
with status 2, all in the same words, and Qt's own options let through to the application object.

usage: command_line.py --test PATH --scope PATH --version VERSION
"""

import argparse
import re
import sys

from no_display import problems_of, report, run


def cases(version):
    """Each case: the program, its arguments, the status, and patterns that stdout and stderr must
    match whole (an empty pattern: nothing printed)."""
    def usage(program, rest, *shown, hidden=()):
        """The usage line naming the program, then the help, listing each of `shown` and none of
        `hidden`."""
        listed = "".join(f"(?=.*{re.escape(option)})"
                         for option in ("-h, --help", "-v, --version", *shown))
        unlisted = "".join(f"(?!.*{re.escape(option)})" for option in hidden)
        return rf"Usage: {program} \[options\]{rest}\n{listed}{unlisted}.*"

    # Qt's own options, which only --help-all lists.
    qt_options = ("-platform", "-display", "-style", "-reverse", "-qwindowtitle")

    def refused(program, error):
        return rf"{program}: {error}\nTry '{program} --help' for more information\.\n"

    # The scope's snapshot: bad values refused before the trace is looked at; values at their bounds
    # accepted, and then the missing trace ends the run with status 1.
    snapshot = ["--snapshot", "/nonexistent/out.png"]
    bad_seconds = refused("brellix-scope", r"--from and --span take seconds, and a span above 0")
    bad_size = refused("brellix-scope", r"--size takes <width>x<height>, 200x120 to 10000x10000")
    unread = r"brellix-scope: cannot read the trace no such trace\n"

    return [
        ("brellix-test", ["--help"], 0, usage("brellix-test", "", hidden=qt_options), ""),
        ("brellix-test", ["-h"], 0, usage("brellix-test", "", hidden=qt_options), ""),
        ("brellix-test", ["--help-all"], 0,
         usage("brellix-test", "", "Qt options, taken by the window:\n", "  -platform <value>\n"),
         ""),
        ("brellix-test", ["--version"], 0, rf"brellix-test {re.escape(version)}\n", ""),
        ("brellix-test", ["-platform", "offscreen", "-v"], 0,
         rf"brellix-test {re.escape(version)}\n", ""),
        ("brellix-test", ["--bogus"], 2, "", refused("brellix-test", r"Unknown option 'bogus'\.")),
        ("brellix-test", ["-platform"], 2, "",
         refused("brellix-test", r"Missing value after '-platform'\.")),
        ("brellix-test", ["extra"], 2, "",
         refused("brellix-test", r"unexpected argument 'extra' \(it takes none\)")),
        ("brellix-scope", ["--help"], 0,
         usage("brellix-scope", r" \[trace\]", "finds the running brellix-test by itself",
               "the Board menu (B) picks another", "--snapshot <png>", hidden=qt_options), ""),
        ("brellix-scope", ["--version"], 0, rf"brellix-scope {re.escape(version)}\n", ""),
        ("brellix-scope", ["--bogus", "trace"], 2, "",
         refused("brellix-scope", r"Unknown option 'bogus'\.")),
        ("brellix-scope", ["--snapshot"], 2, "",
         refused("brellix-scope", r"Missing value after '--snapshot'\.")),
        ("brellix-scope", ["one.trace", "two.trace"], 2, "",
         refused("brellix-scope", r"unexpected argument 'two\.trace' \(it takes one trace\)")),
        ("brellix-scope", snapshot, 2, "", refused("brellix-scope", r"--snapshot needs a trace")),
        *[("brellix-scope", [*snapshot, option, value, "t"], 2, "", bad_seconds)
          for option, value in (("--from", "soon"), ("--from", "1e9"), ("--span", "0"),
                                ("--span", "-1"), ("--span", "nan"))],
        *[("brellix-scope", [*snapshot, "--size", size, "t"], 2, "", bad_size)
          for size in ("199x120", "200x119", "10001x120", "200x10001", "1200x640x1", "big")],
        ("brellix-scope", [*snapshot, "--from", "-5", "--span", "0.5", "--size", "200x120",
                           "no such trace"], 1, "", unread),
        ("brellix-scope", [*snapshot, "--overlaid", "--size", "10000x10000", "no such trace"], 1,
         "", unread),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--test", required=True, help="the brellix-test program")
    parser.add_argument("--scope", required=True, help="the brellix-scope program")
    parser.add_argument("--version", required=True, help="the version both must print")
    arguments = parser.parse_args()
    programs = {"brellix-test": arguments.test, "brellix-scope": arguments.scope}
    return report((" ".join([program, *options]),
                   problems_of(run([programs[program], *options]), status, stdout, stderr))
                  for program, options, status, stdout, stderr in cases(arguments.version))


if __name__ == "__main__":
    sys.exit(main())
