#!/usr/bin/env python3
"""Whether anything the user does in the log pane starves the board's output.

Runs the release brellix-test on a private Xvfb, once per action and log: the log either empty or
filled first with 80,000 lines of 5 MB (pasted, then left to settle). Continuous is then switched
on, the action is done through the X server as a user would (xdotool, xclip), the program is left
to go idle, Continuous is switched off and the program ended. The simulated board's trace of that
one run gives the longest gap between top-ups (the 15 ms tick; the queue holds 62.5 ms) and the
empty slots; /proc gives the program's CPU time from just before the action until it is idle again.

Prints one row per action, the empty log beside the full one. Goal: 0 empty slots in every row and
a worst gap within 25 ms of the empty-log row. Nothing passes or fails; the exit status is 0
whenever the measurement itself worked.

Usage: bench/log_pane_actions.py [ACTION...]   (default: all; --list names them)
Needs Xvfb, xdotool, xclip. The release build (the program, and endless_owner for the pastes that
never end) is brought up to date first. WORK_DIR keeps the traces (default: a fresh temporary
directory, named at the end).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PROGRAM = os.path.join(ROOT, "build", "release", "bin", "brellix-test")
# Owns the clipboard with a transfer that never ends (bench/endless_owner.cpp).
ENDLESS_OWNER = os.path.join(ROOT, "build", "release", "bin", "endless_owner")
# trace_stats beside this script; the end-to-end tests' harness, which starts the display, finds
# the window and waits.
sys.path[:0] = [HERE, os.path.join(ROOT, "tests", "e2e")]
from e2e_harness import (WINDOW_CAPTION, WINDOW_TIMEOUT_S, find_window,  # noqa: E402
                         private_display, wait_until)
from trace_stats import read_runs  # noqa: E402

LINES = 80_000
LINE_CHARS = 62  # and a line feed: 5,040,000 bytes
LONG_LINE_CHARS = 100_000
# Programs that read the log's copy at once.
READERS = 50
# How long a paste that never ends runs before Escape.
ESCAPE_AFTER_S = 2.0
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
# How often wait_idle reads the program's CPU time.
IDLE_LOOK_S = 0.2


def log_text(lines):
    return "".join(f"Error {n} from Tervox_QueueMulti. A line of the log.".ljust(LINE_CHARS, ".")
                   + "\n" for n in range(lines))


def ragged_text(lines):
    """Lines whose widths differ by a digit or two, as the board's messages with their codes do."""
    return "".join(f"Error {n} using diOnly. Hub ab +{n * 7919 % 65536} v {'x' * 20}\n"
                   for n in range(lines))


class Session:
    """One run of the program on the display, with its trace."""

    def __init__(self, display, work, name):
        self.display = display
        self.env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
        for key in [k for k in self.env if k.startswith("SIMBOARD_")]:
            del self.env[key]
        self.trace = os.path.join(work, name + ".trace")
        if os.path.exists(self.trace):
            os.remove(self.trace)
        self.env["SIMBOARD_TRACE"] = self.trace
        self.log = open(os.path.join(work, name + ".log"), "w", encoding="utf-8")
        self.process = subprocess.Popen([PROGRAM], env=self.env, stdout=self.log,
                                        stderr=subprocess.STDOUT, start_new_session=True)
        self.window = find_window(self.xdotool, WINDOW_CAPTION, WINDOW_TIMEOUT_S)
        self.run("xdotool", "windowfocus", "--sync", self.window)

    def run(self, *command, capture=False, stdin=None, check=True, timeout_s=None):
        result = subprocess.run(command, env=self.env, check=check, stdin=stdin,
                                stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                                timeout=timeout_s)
        return result.stdout.decode() if capture else ""

    def xdotool(self, *arguments, timeout_s):
        return self.run("xdotool", *arguments, capture=True, timeout_s=timeout_s)

    def key(self, *keys):
        self.run("xdotool", "key", "--clearmodifiers", *keys)

    def click_log(self, x=100, y=120, button="1"):
        self.run("xdotool", "mousemove", "--window", self.window, str(x), str(y), "click", button)

    def set_clipboard(self, path, selection="clipboard"):
        # Served once, to the paste, so that no later run finds xclip still owning the clipboard.
        with open(path, "rb") as data:
            self.run("xclip", "-loops", "1", "-selection", selection, "-i", stdin=data)

    def cpu_ticks(self):
        with open(f"/proc/{self.process.pid}/stat", encoding="ascii") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])

    def wait_idle(self, quiet_s=0.6, timeout_s=300):
        """Until the program spends under 10 % of a core for quiet_s (the ticks are 10 ms)."""
        last = self.cpu_ticks()
        quiet_since = time.monotonic()

        def quiet():
            nonlocal last, quiet_since
            now = self.cpu_ticks()
            if now - last > IDLE_LOOK_S * 0.1 * CLOCK_TICKS:
                quiet_since = time.monotonic()
            last = now
            return time.monotonic() - quiet_since >= quiet_s

        wait_until(quiet, "the program to go idle", timeout_s, interval_s=IDLE_LOOK_S)

    def end(self):
        self.process.terminate()
        self.process.wait(timeout=30)
        self.log.close()


# The actions. Each gets a session whose log is ready and whose output runs; the log pane has the
# focus, with the cursor at the end of the log. What an action needs first is done before the
# output starts, so that the run's figures are the action's alone.
def type_at_end(s, files):
    s.run("xdotool", "type", "--delay", "10", "Typed at the end of the log, " * 7)


def paste_from_program(s, files):
    s.set_clipboard(files["log"])
    s.key("ctrl+v")
    s.wait_idle()


def paste_own(s, files):
    s.key("ctrl+a", "ctrl+c", "ctrl+End", "ctrl+v")
    s.wait_idle()


def undo(s, files):
    s.key("ctrl+z")
    s.wait_idle()


def delete_all(s, files):
    s.key("ctrl+a", "Delete")
    s.wait_idle()


def paste_and_undo(s, files):
    # What the undo removed stays in Qt's text buffer, which the next large edit may compact.
    paste_from_program(s, files)
    undo(s, files)


def paste_undo_and_type(s, files):
    # The key drops the undone paste, which was there to be redone: 10 MB of the history freed.
    paste_and_undo(s, files)
    s.key("x")
    s.wait_idle()


def select_all(s, files):
    for _ in range(10):
        s.key("ctrl+a")
        time.sleep(0.3)
        s.key("ctrl+End")
        time.sleep(0.3)


def drag_select(s, files):
    # From the top of the pane to below its bottom, which scrolls the selection on through the log.
    s.key("ctrl+Home")
    s.run("xdotool", "mousemove", "--window", s.window, "20", "90", "mousedown", "1")
    for y in range(90, 260, 10):
        s.run("xdotool", "mousemove", "--window", s.window, "120", str(y))
        time.sleep(0.05)
    time.sleep(2)
    s.run("xdotool", "mouseup", "1")


def copy_out(s, files):
    s.key("ctrl+a", "ctrl+c")
    time.sleep(0.3)
    for selection in ("clipboard", "primary"):
        # An empty log has no selection to own: xclip then finds none and reads nothing.
        out = s.run("xclip", "-o", "-selection", selection, capture=True, check=False)
        files.setdefault("copied", []).append(len(out))


def copy_out_many(s, files):
    s.key("ctrl+a", "ctrl+c")
    time.sleep(0.3)
    # All at once, each counting what it read; an empty log has no selection, and they read nothing.
    started = time.monotonic()
    readers = [subprocess.Popen(["sh", "-c", "xclip -o -selection clipboard 2>/dev/null | wc -c"],
                                env=s.env, stdout=subprocess.PIPE) for _ in range(READERS)]
    sizes = [int(reader.communicate(timeout=300)[0]) for reader in readers]
    files.setdefault("copied-many", []).append((sizes, time.monotonic() - started))


def paste_endless(s, files, escape_after_s=None):
    owner = subprocess.Popen([ENDLESS_OWNER], env=s.env, stdout=subprocess.PIPE, text=True)
    try:
        if owner.stdout.readline().strip() != "owning":
            raise RuntimeError("endless_owner did not take the clipboard")
        s.key("ctrl+v")
        if escape_after_s is not None:
            time.sleep(escape_after_s)
            s.key("Escape")
        s.wait_idle()
    finally:
        owner.terminate()
        sent = owner.communicate(timeout=30)[0].strip()
    files.setdefault("endless", []).append(sent)


def paste_endless_escape(s, files):
    paste_endless(s, files, ESCAPE_AFTER_S)


def resize(s, files):
    for width in (400, 200, 600, 256, 800, 300, 500, 256) * 2:
        s.run("xdotool", "windowsize", s.window, str(width), "300")
        time.sleep(0.1)


def paste_ragged(s, files):
    s.set_clipboard(files["ragged"])
    s.key("ctrl+v")
    s.wait_idle()


def paste_ragged_and_undo(s, files):
    # A larger window than the others', as a user reading a log has: more lines shown and laid out.
    s.run("xdotool", "windowsize", "--sync", s.window, "700", "500")
    paste_ragged(s, files)
    undo(s, files)


def paste_widest_line(s, files):
    s.set_clipboard(files["wide"])
    s.key("ctrl+v")
    s.wait_idle()


def shorten_widest_line(s, files):
    for _ in range(20):
        s.key("BackSpace")
        time.sleep(0.05)


def paste_long_line(s, files):
    s.set_clipboard(files["long"])
    s.key("ctrl+v")
    s.wait_idle()


def type_in_long_line(s, files):
    s.run("xdotool", "type", "--delay", "20", "typed at its end")


def scroll(s, files):
    for keys in ("ctrl+Home", "Next", "Next", "ctrl+End", "Prior", "ctrl+Home", "ctrl+End"):
        s.key(keys)
        time.sleep(0.15)


def save_log(s, files):
    # Through the window's dialog, as a user saves: the whole path typed over the name it suggests.
    path = s.trace[:-len(".trace")] + "-saved.log"
    s.key("ctrl+s")
    dialog = find_window(s.xdotool, "Save Log As", WINDOW_TIMEOUT_S)
    s.run("xdotool", "windowfocus", "--sync", dialog)
    s.key("ctrl+a")
    s.run("xdotool", "type", "--delay", "5", path)
    s.key("Return")
    wait_until(lambda: os.path.exists(path), "the saved log", 120)
    s.wait_idle()
    files.setdefault("saved", []).append(os.path.getsize(path))


# name: (row label, what is done before the output starts, the action)
ACTIONS = {
    "type": ("typing 210 characters at the end", None, type_at_end),
    "paste": ("paste of 5 MB from another program", None, paste_from_program),
    "paste-own": ("Select All, copy, paste at the end", None, paste_own),
    "undo": ("undo of a paste of 5 MB", paste_from_program, undo),
    "paste-after-undo": ("paste of 5 MB after the undo of one", paste_and_undo,
                         paste_from_program),
    "select-all": ("Select All, then Ctrl+End, 10 times", None, select_all),
    "delete-all": ("Select All, then Delete", None, delete_all),
    "undo-delete": ("undo of Select All, Delete", delete_all, undo),
    "ragged": ("at 700 x 500, paste of 5 MB of ragged lines, undo", None,
               paste_ragged_and_undo),
    "shorten-widest": ("Backspace 20 times at the end of the widest line", paste_widest_line,
                       shorten_widest_line),
    "drag-select": ("selecting with the mouse down the log", None, drag_select),
    "copy-out": ("Select All, copy, both read by xclip", None, copy_out),
    "copy-out-many": (f"Select All, copy, read by {READERS} xclip at once", None, copy_out_many),
    "resize": ("resizing the window 16 times", None, resize),
    "scroll": ("Ctrl+Home/End, Page Up/Down", None, scroll),
    "long-line": ("paste of a 100,000-character line", None, paste_long_line),
    "type-long": ("typing 16 characters at its end", paste_long_line, type_in_long_line),
    "paste-endless": ("paste from a program that never ends, to the limit", None,
                      paste_endless),
    "paste-endless-escape": (f"the same, ended by Escape after {ESCAPE_AFTER_S:.0f} s", None,
                             paste_endless_escape),
    "paste-endless-after-drop": ("the same to the limit, after a 5 MB paste, undo and a key",
                                 paste_undo_and_type, paste_endless),
    "save": ("Ctrl+S, the log saved through the dialog", None, save_log),
}


def measure(display, work, files, action, full):
    name = f"{action}-{'full' if full else 'empty'}"
    s = Session(display, work, name)
    try:
        s.click_log()
        if full:
            s.set_clipboard(files["log"])
            s.key("ctrl+v")
            s.wait_idle()
        prepare = ACTIONS[action][1]
        if prepare is not None:
            s.key("ctrl+End")
            prepare(s, files)
        s.key("alt+c")  # Continuous on; the box takes the focus
        time.sleep(1.0)
        s.click_log()
        s.key("ctrl+End")
        time.sleep(0.5)
        ticks_before = s.cpu_ticks()
        started = time.monotonic()
        ACTIONS[action][2](s, files)
        s.wait_idle()
        seconds = time.monotonic() - started
        cpu_ms = (s.cpu_ticks() - ticks_before) * 1000 / CLOCK_TICKS
        s.key("alt+c")  # off: the trace's run ends here
        time.sleep(0.3)
    finally:
        s.end()
    runs = read_runs(s.trace)
    if len(runs) != 1 or not runs[0]["stopped"]:
        raise RuntimeError(f"{name}: expected one run of the engine in {s.trace}")
    times = [at for at, _ in runs[0]["topups"]]
    gap_ms = max((later - earlier) / 1e3 for earlier, later in zip(times, times[1:]))
    return {"gap": gap_ms, "underruns": runs[0]["underruns"], "cpu": cpu_ms, "seconds": seconds}


def main():
    chosen = sys.argv[1:] or list(ACTIONS)
    if chosen == ["--list"]:
        for action, (label, _, _) in ACTIONS.items():
            print(f"{action:20} {label}")
        return 0
    unknown = [a for a in chosen if a not in ACTIONS]
    if unknown:
        sys.exit(f"log_pane_actions: no action {', '.join(unknown)} (--list names them)")
    for tool in ("Xvfb", "xdotool", "xclip"):
        if shutil.which(tool) is None:
            sys.exit(f"log_pane_actions: {tool} is missing (scripts/setup.sh)")

    print("== building the release program", flush=True)
    subprocess.run(["cmake", "--preset", "release"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "release", "--target", "brellix-test",
                    "endless_owner"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)

    work = os.environ.get("WORK_DIR") or tempfile.mkdtemp(prefix="log_pane_actions.")
    os.makedirs(work, exist_ok=True)
    files = {name: os.path.join(work, name + ".txt") for name in ("log", "long", "ragged", "wide")}
    with open(files["log"], "w", encoding="ascii") as out:
        out.write(log_text(LINES))
    with open(files["long"], "w", encoding="ascii") as out:
        out.write("\n" + "0123456789" * (LONG_LINE_CHARS // 10))
    with open(files["ragged"], "w", encoding="ascii") as out:
        out.write(ragged_text(LINES))
    with open(files["wide"], "w", encoding="ascii") as out:
        out.write("\n" + "Wider than any other line. " * 6)

    with private_display("Xvfb", work, "1280x1024x24") as display:
        print(f"== {len(chosen)} actions on an empty log and on one of {LINES} lines "
              f"({os.path.getsize(files['log'])} bytes)", flush=True)
        rows = []
        for action in chosen:
            empty = measure(display, work, files, action, full=False)
            full = measure(display, work, files, action, full=True)
            rows.append((action, empty, full))
            print(f"   {action}: worst gap {empty['gap']:.1f} / {full['gap']:.1f} ms, "
                  f"empty slots {empty['underruns']} / {full['underruns']}", flush=True)

    print()
    print(f"{'':56} {'empty log':>24} {'5 MB log':>24}")
    print(f"{'action':56} {'gap ms':>8} {'slots':>6} {'cpu ms':>8} {'gap ms':>8} {'slots':>6} "
          f"{'cpu ms':>8}  goal")
    for action, empty, full in rows:
        met = full["underruns"] == 0 and empty["underruns"] == 0 and \
            full["gap"] <= empty["gap"] + 25
        print(f"{ACTIONS[action][0]:56} {empty['gap']:8.1f} {empty['underruns']:6} "
              f"{empty['cpu']:8.0f} {full['gap']:8.1f} {full['underruns']:6} {full['cpu']:8.0f}  "
              f"{'met' if met else 'MISSED'}")
    if "copied" in files:
        print(f"\ncharacters read back by xclip (clipboard, primary, per log): {files['copied']}")
    # In the order of the runs: each action on the empty log, then on the full one.
    for sizes, seconds in files.get("copied-many", []):
        counts = {size: sizes.count(size) for size in sorted(set(sizes))}
        print(f"bytes read by each of {READERS} xclip at once (bytes: readers): {counts}, "
              f"all done in {seconds:.1f} s")
    if "saved" in files:
        print(f"bytes of each saved log (empty, full): {files['saved']}")
    for sent in files.get("endless", []):
        print(f"endless_owner: {sent}")
    print(f"\ntraces and logs kept in {work}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
