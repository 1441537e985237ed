#!/usr/bin/env python3
"""Launches a program on the X display named by $DISPLAY and waits for its first top-level window
to be mapped, watching the root window's MapNotify events rather than polling, so the time is
exact to the event. Prints "<pid> <window id> <milliseconds from launch to the map>" and leaves the
program running; its output goes to the log file given.

Usage: time_to_map.py LOG_FILE PROGRAM [ARGUMENT...]
"""

import ctypes
import ctypes.util
import select
import subprocess
import sys
import time

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
TIMEOUT_SECONDS = 60.0


class XMapEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("event", ctypes.c_ulong),
        ("window", ctypes.c_ulong),
        ("override_redirect", ctypes.c_int),
    ]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", XMapEvent), ("pad", ctypes.c_long * 24)]


def load_xlib():
    name = ctypes.util.find_library("X11")
    if name is None:
        sys.exit("time_to_map: libX11 not found")
    xlib = ctypes.CDLL(name)
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XPending.argtypes = [ctypes.c_void_p]
    xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    xlib.XConnectionNumber.argtypes = [ctypes.c_void_p]
    return xlib


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    log_path, command = sys.argv[1], sys.argv[2:]
    xlib = load_xlib()
    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("time_to_map: cannot open the display")
    # Listening before the launch, so no map can slip by.
    xlib.XSelectInput(display, xlib.XDefaultRootWindow(display), SUBSTRUCTURE_NOTIFY_MASK)
    xlib.XSync(display, 0)
    connection = xlib.XConnectionNumber(display)

    with open(log_path, "ab") as log:
        launched = time.monotonic()
        child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
    event = XEvent()
    while True:
        while xlib.XPending(display):
            xlib.XNextEvent(display, ctypes.byref(event))
            if event.type == MAP_NOTIFY and not event.xmap.override_redirect:
                mapped = time.monotonic()
                print(f"{child.pid} {event.xmap.window} {(mapped - launched) * 1e3:.1f}")
                return
        if child.poll() is not None:
            sys.exit(f"time_to_map: {command[0]} ended ({child.returncode}) before mapping a window")
        if time.monotonic() - launched > TIMEOUT_SECONDS:
            child.terminate()
            sys.exit(f"time_to_map: {command[0]} mapped no window in {TIMEOUT_SECONDS:.0f} s")
        select.select([connection], [], [], 0.05)


if __name__ == "__main__":
    main()
