#!/usr/bin/env python3
"""End-to-end test of the Windows program under wine: a planted library is never loaded.

The program, copied with Qt but without any board library, is
started from a folder that holds a stand-in AIOUSB.dll and Tervox.dll. It must not load them: it
says on stderr and in a box which library it found nowhere, and ends with status 1 once the box is
closed; the stand-in's file of calls stays absent.

usage: windows_libraries_e2e.py --program PATH --xvfb PATH --xdotool PATH --import PATH
                                --wine PATH --stand-in-folder PATH [--screenshot PATH]
"""

import argparse
import dataclasses
import os
import shutil
import subprocess
import sys
import tempfile

from e2e_harness import (BOARD_LIBRARIES_WINDOWS, Failure, Program, Tools, expect, failure_status,
                         find_window,
                         private_display, wait_until)

# The caption of the box that says a library is missing.
BOX_CAPTION = "Brellix Test"


def planted_library_is_never_loaded(arguments, tools, workdir, display):
    program_folder = os.path.join(workdir, "program")
    shutil.copytree(os.path.dirname(arguments.program), program_folder,
                    ignore=shutil.ignore_patterns(*BOARD_LIBRARIES_WINDOWS))
    started_from = os.path.join(workdir, "downloads")
    os.mkdir(started_from)
    for library in ("AIOUSB.dll", "Tervox.dll"):
        shutil.copy(os.path.join(arguments.stand_in_folder, library), started_from)
    os.chdir(started_from)
    program = Program(dataclasses.replace(tools, program=os.path.join(program_folder,
                                                                      "brellix-test.exe")),
                      display, workdir, {})
    try:
        wait_until(lambda: "needs AIOUSB.dll" in program.printed(), "the missing library on stderr",
                   timeout_s=program.window_timeout_s, alive=program.check_alive)
        box = find_window(program.xdotool, BOX_CAPTION, program.window_timeout_s)
        if arguments.screenshot:
            subprocess.run([tools.import_, "-window", "root", arguments.screenshot],
                           env=program.env, check=True, timeout=30)
        program.xdotool("windowfocus", "--sync", box)
        program.xdotool("key", "Return")
        code = program.wait_for_exit("Return in the box")
        expect(code == 1, f"the program ended with code {code}, not 1")
        expect(not os.path.exists(program.calls_path),
               f"the planted library was called: {program.stand_in_calls()}")
    finally:
        program.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--xvfb", required=True)
    parser.add_argument("--xdotool", required=True)
    parser.add_argument("--import", dest="import_", required=True)
    parser.add_argument("--wine", required=True)
    parser.add_argument("--stand-in-folder", required=True,
                        help="the stand-in AIOUSB.dll and Tervox.dll")
    parser.add_argument("--screenshot", help="a picture of the screen, to look at")
    arguments = parser.parse_args()
    tools = Tools(os.path.abspath(arguments.program), arguments.xvfb, arguments.xdotool,
                  arguments.import_, wine=arguments.wine)
    with tempfile.TemporaryDirectory(prefix="brellix-windows-e2e-") as workdir:
        try:
            with private_display(tools.xvfb, workdir) as display:
                planted_library_is_never_loaded(arguments, tools, workdir, display)
        except (Failure, subprocess.SubprocessError) as failure:
            print(f"FAIL planted_library_is_never_loaded: {failure}", file=sys.stderr)
            output = os.path.join(workdir, "program.out")
            if os.path.exists(output):
                with open(output, encoding="utf-8", errors="replace") as printed:
                    print("program output:\n" + printed.read(), file=sys.stderr)
            return failure_status(failure)
    print("PASS planted_library_is_never_loaded")
    return 0


if __name__ == "__main__":
    sys.exit(main())
