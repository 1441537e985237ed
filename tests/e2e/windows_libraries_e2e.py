#!/usr/bin/env python3
"""End-to-end tests of the Windows program under wine: board libraries it must not use.

In each case the program, copied with Qt but without any board library, is started where the
libraries it finds are not ones to load, and must say so on stderr and in a box, end with status 1
once the box is closed, and never call into them (the stand-in's file of calls stays absent); no
message may show a placeholder of the system's ("%1"):

  planted_library_is_never_loaded    a stand-in pair in the folder it is started from
  other_bitness_beside_the_program   the stand-in pair of the other bitness beside it: the box says
                                     the file is of the other bitness and names the build to install
  other_bitness_in_the_system_folder the stand-in pair of the other bitness in the system folder of
                                     programs of that bitness (SysWOW64 for the 64-bit program), the
                                     prefix's; the box says so and names the build to install
  decorated_names_are_refused        a device library that exports its calls under the decorated
                                     names of 32-bit __stdcall functions alone: the box names the
                                     first call it lacks

usage: windows_libraries_e2e.py --program PATH --xvfb PATH --xdotool PATH --import PATH
                                --wine PATH --bits 64|32 --stand-in-folder PATH
                                [--other-bitness-folder PATH] [--decorated-folder PATH]
                                [--screenshot PATH] CASE
"""

import argparse
import dataclasses
import os
import shutil
import subprocess
import sys
import tempfile

from e2e_harness import (BOARD_LIBRARIES_WINDOWS, Failure, Program, Tools, expect, failure_status,
                         find_window, private_display, wait_until)

# The caption of the box that says a library cannot be used.
BOX_CAPTION = "Brellix Test"
STAND_IN_PAIR = ("AIOUSB.dll", "Tervox.dll")


def copy_program(arguments, workdir):
    """The program copied with Qt into a folder of its own, without any board library."""
    program_folder = os.path.join(workdir, "program")
    shutil.copytree(os.path.dirname(arguments.program), program_folder,
                    ignore=shutil.ignore_patterns(*BOARD_LIBRARIES_WINDOWS))
    return program_folder


def copy_pair(folder, into):
    for library in STAND_IN_PAIR:
        shutil.copy(os.path.join(folder, library), into)


def refused(arguments, tools, workdir, display, program_folder, says):
    """The program in `program_folder`, started from `workdir`'s own folder, prints and shows each
    of `says` (case-blind), ends with status 1 when its box is closed, and calls no stand-in."""
    started_from = os.path.join(workdir, "started-from")
    os.makedirs(started_from, exist_ok=True)
    os.chdir(started_from)
    program = Program(dataclasses.replace(tools, program=os.path.join(program_folder,
                                                                      "brellix-test.exe")),
                      display, workdir, {})
    try:
        wait_until(lambda: all(text.lower() in program.printed().lower() for text in says),
                   f"{says} on stderr", timeout_s=program.window_timeout_s,
                   alive=program.check_alive)
        box = find_window(program.xdotool, BOX_CAPTION, program.window_timeout_s)
        if arguments.screenshot:
            subprocess.run([tools.import_, "-window", "root", arguments.screenshot],
                           env=program.env, check=True, timeout=30)
        program.xdotool("windowfocus", "--sync", box)
        program.xdotool("key", "Return")
        code = program.wait_for_exit("Return in the box")
        expect(code == 1, f"the program ended with code {code}, not 1")
        expect("%1" not in program.printed(), f"a placeholder in: {program.printed()}")
        expect(not os.path.exists(program.calls_path),
               f"a library it refused was called: {program.stand_in_calls()}")
    finally:
        program.close()


def other_build(arguments):
    """The bitness of the other build, and its package's platform."""
    return ("32-bit", "win32") if arguments.bits == 64 else ("64-bit", "win64")


def planted_library_is_never_loaded(arguments, tools, workdir, display):
    program_folder = copy_program(arguments, workdir)
    os.makedirs(os.path.join(workdir, "started-from"))
    copy_pair(arguments.stand_in_folder, os.path.join(workdir, "started-from"))
    refused(arguments, tools, workdir, display, program_folder, ["needs AIOUSB.dll"])


def other_bitness_beside_the_program(arguments, tools, workdir, display):
    program_folder = copy_program(arguments, workdir)
    copy_pair(arguments.other_bitness_folder, program_folder)
    bits, platform = other_build(arguments)
    refused(arguments, tools, workdir, display, program_folder,
            [f"\\AIOUSB.dll is a {bits} library, but this is the {arguments.bits}-bit build",
             f"install the {bits} build of Brellix Test", f"-{platform}.msi"])


def other_bitness_in_the_system_folder(arguments, tools, workdir, display):
    program_folder = copy_program(arguments, workdir)
    # The prefix's system folder of programs of the other bitness: its SysWOW64 to the 64-bit
    # program, its System32 to the 32-bit one.
    prefix = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
    system_folder = "syswow64" if arguments.bits == 64 else "system32"
    folder = os.path.join(prefix, "drive_c", "windows", system_folder)
    placed = [os.path.join(folder, library) for library in STAND_IN_PAIR]
    expect(not any(os.path.exists(path) for path in placed), f"{folder} holds a board library")
    try:
        copy_pair(arguments.other_bitness_folder, folder)
        bits, platform = other_build(arguments)
        refused(arguments, tools, workdir, display, program_folder,
                ["found it in none of these folders",
                 f"The system folder of {bits} programs holds",
                 f"{system_folder}\\AIOUSB.dll, a {bits} library",
                 f"install the {bits} build of Brellix Test", f"-{platform}.msi"])
    finally:
        for path in placed:
            if os.path.exists(path):
                os.remove(path)


def decorated_names_are_refused(arguments, tools, workdir, display):
    program_folder = copy_program(arguments, workdir)
    shutil.copy(os.path.join(arguments.decorated_folder, "AIOUSB.dll"), program_folder)
    shutil.copy(os.path.join(arguments.stand_in_folder, "Tervox.dll"), program_folder)
    refused(arguments, tools, workdir, display, program_folder,
            ["\\AIOUSB.dll lacks the call AIOUSB_ReloadDeviceLinks, which Brellix Test needs."])


CASES = {case.__name__: case for case in (planted_library_is_never_loaded,
                                           other_bitness_beside_the_program,
                                           other_bitness_in_the_system_folder,
                                           decorated_names_are_refused)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--xvfb", required=True)
    parser.add_argument("--xdotool", required=True)
    parser.add_argument("--import", dest="import_", required=True)
    parser.add_argument("--wine", required=True)
    parser.add_argument("--bits", type=int, choices=(64, 32), required=True,
                        help="the program's bitness")
    parser.add_argument("--stand-in-folder", required=True,
                        help="the stand-in AIOUSB.dll and Tervox.dll")
    parser.add_argument("--other-bitness-folder",
                        help="the stand-in AIOUSB.dll and Tervox.dll of the other bitness")
    parser.add_argument("--decorated-folder",
                        help="an AIOUSB.dll that exports decorated names alone")
    parser.add_argument("--screenshot", help="a picture of the screen, to look at")
    parser.add_argument("case", choices=sorted(CASES))
    arguments = parser.parse_args()
    arguments.program = os.path.abspath(arguments.program)
    tools = Tools(arguments.program, arguments.xvfb, arguments.xdotool, arguments.import_,
                  wine=arguments.wine)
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
            return failure_status(failure)
    print(f"PASS {arguments.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
