#!/usr/bin/env python3
"""End-to-end tests of which board libraries the Windows program loads, under wine.

planted_library_is_never_loaded: the program, copied with Qt but without any board library, is
started from a folder that holds a stand-in AIOUSB.dll and Tervox.dll. It must not load them: it
says on stderr and in a box which library it found nowhere, and ends with status 1 once the box is
closed; the stand-in's file of calls stays absent.

vendor_libraries_drive_the_board: the program as installed, with a stand-in vendor pair in the
system folder and none of ours, started from the current folder: its window is captioned exactly
"Brellix Test", Continuous drives the stand-in (its calls in its file) and closing the window stops
it and puts the channels at 0.

usage: windows_libraries_e2e.py --program PATH --xvfb PATH --xdotool PATH --import PATH
                                --wine PATH [--stand-in-folder PATH] [--screenshot PATH] CASE
"""

import argparse
import dataclasses
import os
import shutil
import subprocess
import sys
import tempfile

from brellix_e2e import (WINDOW_CAPTION, Failure, Program, Tools, expect, find_window,
                         private_display, wait_until)

BOARD_LIBRARIES = ("AIOUSB.dll", "Tervox.dll", "simboard.dll")
# Queue calls in the stand-in's file once Continuous has run a while.
ENOUGH_QUEUE_CALLS = 20


def windows_path(path):
    """A Unix path as wine names it, on its Z: drive."""
    return "Z:" + path.replace("/", "\\")


def calls_made(path):
    try:
        with open(path, encoding="ascii") as calls:
            return calls.read().split()
    except FileNotFoundError:
        return None


def screenshot(program, path):
    if path:
        subprocess.run([program.tools.import_, "-window", "root", path], env=program.env,
                       check=True, timeout=30)


def planted_library_is_never_loaded(arguments, tools, workdir, display):
    program_folder = os.path.join(workdir, "program")
    shutil.copytree(os.path.dirname(arguments.program), program_folder,
                    ignore=shutil.ignore_patterns(*BOARD_LIBRARIES))
    started_from = os.path.join(workdir, "downloads")
    os.mkdir(started_from)
    for library in ("AIOUSB.dll", "Tervox.dll"):
        shutil.copy(os.path.join(arguments.stand_in_folder, library), started_from)
    calls = os.path.join(workdir, "calls.txt")
    os.chdir(started_from)
    program = Program(dataclasses.replace(tools, program=os.path.join(program_folder, "brellix-test.exe")),
                      display, workdir, {"BRELLIX_STANDIN_CALLS": windows_path(calls)})
    try:
        wait_until(lambda: "needs AIOUSB.dll" in program.printed(), "the missing library on stderr",
                   timeout_s=program.window_timeout_s, alive=program.check_alive)
        box = find_window(program.xdotool, WINDOW_CAPTION, program.window_timeout_s)
        screenshot(program, arguments.screenshot)
        program.xdotool("windowfocus", "--sync", box)
        program.xdotool("key", "Return")
        code = program.wait_for_exit("Return in the box")
        expect(code == 1, f"the program ended with code {code}, not 1")
        expect(calls_made(calls) is None, f"the planted library was called: {calls_made(calls)}")
    finally:
        program.close()


def vendor_libraries_drive_the_board(arguments, tools, workdir, display):
    calls = os.path.join(workdir, "calls.txt")
    program = Program(tools, display, workdir, {"BRELLIX_STANDIN_CALLS": windows_path(calls)})
    try:
        # Captioned exactly so: no word of a simulated board.
        program.wait_for_window()
        program.press("alt+c")
        wait_until(lambda: (calls_made(calls) or []).count("Tervox_QueueMulti") >=
                   ENOUGH_QUEUE_CALLS, f"{ENOUGH_QUEUE_CALLS} queue calls in the stand-in's file",
                   alive=program.check_alive)
        screenshot(program, arguments.screenshot)
        code = program.end()
        expect(code == 0, f"the program ended with code {code}")
        made = calls_made(calls)
        expect(made[:5] == ["AIOUSB_ReloadDeviceLinks", "ResolveDeviceIndex", "DACMultiDirect",
                            "DACSetBoardRange", "Tervox_Start"] and
               made[-2:] == ["Tervox_Stop", "DACMultiDirect"],
               "the stand-in saw, first and last: " + " ".join(made[:5] + ["..."] + made[-2:]))
        expect(not program.trace(), "the simulated board was driven too")
    finally:
        program.close()


CASES = {
    "planted_library_is_never_loaded": planted_library_is_never_loaded,
    "vendor_libraries_drive_the_board": vendor_libraries_drive_the_board,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--xvfb", required=True)
    parser.add_argument("--xdotool", required=True)
    parser.add_argument("--import", dest="import_", required=True)
    parser.add_argument("--wine", required=True)
    parser.add_argument("--stand-in-folder", help="the stand-in AIOUSB.dll and Tervox.dll")
    parser.add_argument("--screenshot", help="a picture of the screen, to look at")
    parser.add_argument("case", choices=sorted(CASES))
    arguments = parser.parse_args()
    if arguments.case == "planted_library_is_never_loaded" and not arguments.stand_in_folder:
        parser.error("planted_library_is_never_loaded needs --stand-in-folder")
    tools = Tools(os.path.abspath(arguments.program), arguments.xvfb, arguments.xdotool,
                  arguments.import_, wine=arguments.wine)
    with tempfile.TemporaryDirectory(prefix="brellix-windows-e2e-") as workdir:
        try:
            with private_display(tools.xvfb, workdir) as display:
                CASES[arguments.case](arguments, tools, workdir, display)
        except (Failure, subprocess.SubprocessError) as failure:
            print(f"FAIL {arguments.case}: {failure}", file=sys.stderr)
            output = os.path.join(workdir, "program.out")
            if os.path.exists(output):
                with open(output, encoding="utf-8", errors="replace") as printed:
                    print("program output:\n" + printed.read(), file=sys.stderr)
            return 1
    print(f"PASS {arguments.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
