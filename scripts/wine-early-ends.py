#!/usr/bin/env python3
"""Reads ctest's JUnit report of a run under wine and prints the name of each failed case whose
failure is wine's early end: wine ended the program before it ran a line of it, so that the case
printed nothing and lasted under a second (an end-to-end driver, which prints, says so itself with
its line "wine ended the program before it ran"). Exits 1, naming it, if any failure is another.

usage: wine-early-ends.py JUNIT_XML
"""
import sys
import xml.etree.ElementTree as ElementTree

EARLY_END_S = 1.0
DRIVER_LINE = "wine ended the program before it ran"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.splitlines()[-1])
    early, other = [], []
    try:
        cases = list(ElementTree.parse(sys.argv[1]).getroot().iter("testcase"))
    except ElementTree.ParseError:
        print("ctest failed before it ran its cases", file=sys.stderr)
        return 1
    for case in cases:
        if case.get("status") != "fail" and case.find("failure") is None:
            continue
        output = "".join(case.findtext("system-out") or "").strip()
        if (not output and float(case.get("time", "inf")) < EARLY_END_S) or DRIVER_LINE in output:
            early.append(case.get("name"))
        else:
            other.append(case.get("name"))
    if other:
        print("failed, and not by wine's early end: " + ", ".join(other), file=sys.stderr)
        return 1
    print("\n".join(early))
    return 0


if __name__ == "__main__":
    sys.exit(main())
