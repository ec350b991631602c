#!/usr/bin/env python3
"""End-to-end scenarios for the built korvane program.

Each scenario starts its own Xvfb server and openbox window manager, runs the program on them
with a fresh configuration folder, drives it with xdotool by the fixed positions of its controls
and by the keyboard, reads the clipboard back with xclip and the window geometry with xwininfo and
xprop, and tears every process down again, also when a check fails. The scenarios on a Wayland
session run Weston with XWayland on the Xvfb server instead of openbox (see WestonDesktop).

    korvane_e2e.py <scenario> <program> <artefact dir> <work dir>

Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing on a machine that is not CI).
"""

import ctypes
import glob
import math
import os
import random
import re
import select
import shutil
import signal
import stat
import subprocess
import sys
import time
import traceback
from fractions import Fraction

SKIP = 77

# Tool, then the Debian package that brings it.
TOOLS = [
    ("Xvfb", "xvfb"),
    ("openbox", "openbox"),
    ("xdotool", "xdotool"),
    ("xclip", "xclip"),
    ("xwininfo", "x11-utils"),
    ("xprop", "x11-utils"),
    ("xmessage", "x11-utils"),
    ("import", "imagemagick"),
]

# What the scenarios on a Wayland session need besides.
WAYLAND_TOOLS = [
    ("weston", "weston"),
    ("weston-debug", "weston"),
    ("Xwayland", "xwayland"),
    ("wl-copy", "wl-clipboard"),
    ("wl-paste", "wl-clipboard"),
]
WAYLAND_SOCKET = "korvane-e2e-wayland"
# A view in Weston's account of its scene: its role, client, surface, description ("top-level
# window 'title' of app-id"), where its surface stands and, where the client said so, the part
# of it that is opaque: the window's own area, without the decorations Qt draws around it.
SCENE_VIEW = re.compile(
    r"View \d+ \(role (?P<role>[^,]+), PID (?P<pid>\d+), surface ID (?P<surface>\d+), "
    r"(?P<description>.*), 0x[0-9a-f]+\):\n"
    r"\s*position: \((?P<x>-?\d+), (?P<y>-?\d+)\) -> \((?P<right>-?\d+), (?P<bottom>-?\d+)\)\n"
    r"(?:\s*\[opaque: \((?P<opaque_x>-?\d+), (?P<opaque_y>-?\d+)\) -> "
    r"\((?P<opaque_right>-?\d+), (?P<opaque_bottom>-?\d+)\)\])?")
# How long the log must stay where it is after the main window moved: longer than the program
# goes on placing its windows after a move.
STAYS_PUT = 4.0

OPENBOX_CONFIG = "/etc/xdg/openbox/rc.xml"
FONTS_WITHOUT_TAHOMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                                    "fonts", "without-tahoma.conf")

SCREEN = (1280, 1024)
SMALL_SCREEN = (640, 480)  # narrower and lower than the main window with its frame
HIDPI_SCREEN = (2560, 1600)  # room for both windows at twice their size
DESKTOP_ATTEMPTS = 3
WM_PROBE_TIMEOUT = 15  # seconds for openbox to manage its probe window
MAIN_TITLE = "QARN - Korvane (v1.3)"
LOG_TITLE = "Log"
FIND_TITLE = "Find instruction"

# Generous: the sanitizer build starts several times slower than a plain one.
START_TIMEOUT = 60.0
STEP_TIMEOUT = 15.0
# Closing takes well under a second; a close still running after this long hangs (a save that
# waits on a lock waited 30 seconds or forever).
CLOSE_TIMEOUT = 15.0
CLOSE_RESEND = 4.0  # seconds after which Alt+F4 is sent again
# How long a window may take to reach its final place after it has first settled.
SETTLE_TIMEOUT = 8.0

# Centres of the main window's fixed controls in client coordinates. The controls stand on a
# background panel placed at (-1, -1), and those in "Registers and values" (panel 6, 495) and
# "Result" (panel 392, 495) are placed relative to their group box.
ABOUT_X = (389, 17)  # (367, 9), 46 x 19
MEMO1 = (540, 597)  # Help memo, (392, 559) + (8, 15), 291 x 49; clear of its scroll bar
VALDISP_X = (325, 544)  # (6, 495) + (269, 40), 103 x 21
PC_2 = (344, 584)  # (6, 495) + (304, 79), 68 x 21
ILOG = (324, 611)  # (6, 495) + (267, 106), 105 x 23
GENCODE_X = (657, 528)  # (392, 495) + (234, 18), 65 x 33
CODEHEX_X = (587, 534)  # (392, 495) + (164, 30), 64 x 21
UPDOWN1_RAISE = (686, 16)  # (655, 6), 43 x 22: the right half raises the position
UPDOWN1_LOWER = (665, 16)  # and the left half lowers it

# Centres of the log window's buttons in its client coordinates.
COPY_ALL = (44, 197)  # (9, 185), 70 x 25
COPY_SELECTION = (126, 197)  # (86, 185), 80 x 25
CLEAR_WINDOW = (211, 197)  # (174, 185), 75 x 25
# Centre of the code cell of a row of the log's grid: the grid at (9, 8), its frame, the title
# row and the rows above, 18 pixels each.
def log_row(row):
    return (40, 8 + 1 + 18 + 18 * row + 9)

# Background sample: left of "Registers and values", where only the gradient panel shows.
BACKGROUND_SAMPLE = (2, 600)
BACKGROUND_PANEL_HEIGHT = 637 + 2  # the panel overhangs the client area by 1 on each side

# Theme position -> (ColorFace, ColorGrad) of its colour scheme.
THEME_COLOURS = {
    0: (0xFFFFFF, 0xFFE1A4),  # Desert
    2: (0xFFFFFF, 0xDEE0DA),  # Silver
    3: (0xFFFFFF, 0xC1E0FF),  # Sky
}

# Where scenarios that are not about placement put the main window before anything else, so that
# they do not depend on where it starts.
PARKING = (20, 40)

GROUP_COUNT = 7
MAX_PAGES = 3


try:
    _LIBC = ctypes.CDLL(None, use_errno=True)
except OSError:
    _LIBC = None
_PR_SET_PDEATHSIG = 1


def _die_with_this_script():
    """Runs in each child before exec: if this script is killed outright (a test timeout), the
    kernel ends the child too, so no X server or program outlives its scenario."""
    if _LIBC is not None:
        _LIBC.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_equal(seen, expected, what):
    if seen != expected:
        raise Failure(f"{what}: expected {expected!r}, seen {seen!r}")


def wait_for(what, probe, timeout=STEP_TIMEOUT, interval=0.05):
    """Polls probe() until it returns (True, value); fails with the last value on timeout."""
    deadline = time.monotonic() + timeout
    while True:
        ok, value = probe()
        if ok:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}; last seen: {value!r}")
        time.sleep(interval)


def wait_for_value(what, read, expected, timeout=STEP_TIMEOUT):
    """Polls read() until it gives expected; fails with the last value on timeout."""
    def probe():
        value = read()
        return value == expected, value

    return wait_for(what, probe, timeout)


def gradient_colour(face, grad, row, height):
    """The background's colour in a row: face + row * (grad - face) / height, rounded."""
    channels = []
    for shift in (16, 8, 0):
        f = (face >> shift) & 0xFF
        g = (grad >> shift) & 0xFF
        channels.append(math.floor(f + Fraction(row * (g - f), height) + Fraction(1, 2)))
    return tuple(channels)


def expected_background(theme):
    face, grad = THEME_COLOURS[theme]
    return gradient_colour(face, grad, BACKGROUND_SAMPLE[1] + 1, BACKGROUND_PANEL_HEIGHT)


class Rect:
    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = x, y, width, height

    @property
    def right(self):  # first column right of the rectangle
        return self.x + self.width

    @property
    def bottom(self):  # first row below the rectangle
        return self.y + self.height

    def __eq__(self, other):
        return isinstance(other, Rect) and vars(self) == vars(other)

    def __repr__(self):
        return f"Rect(x={self.x}, y={self.y}, w={self.width}, h={self.height})"


class Desktop:
    """One private X server with openbox, the program on it, and everything to drive both."""

    def __init__(self, program, workdir, artefacts, scenario, screen=SCREEN, window_rules=(),
                 scale=1):
        """screen is the size of the X screen; window_rules are openbox <application> rules
        (XML text) for a window manager that places some windows its own way; scale is the
        program's QT_SCALE_FACTOR, by which positions given in the program's own pixels are
        multiplied to give the screen's."""
        self.program = program
        self.screen = screen
        self.scale = scale
        self.window_rules = window_rules
        self.workdir = workdir
        self.artefacts = artefacts
        self.scenario = scenario
        self.processes = []
        self.app = None
        self.display = None
        self.sentinels = 0
        self.config_home = os.path.join(workdir, "config")
        runtime = os.path.join(workdir, "runtime")
        shutil.rmtree(workdir, ignore_errors=True)
        os.makedirs(self.config_home)
        os.makedirs(runtime, mode=0o700)
        self.env = {
            key: value
            for key, value in os.environ.items()
            if key not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
                           "QT_QPA_PLATFORMTHEME", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS")
        }
        self.env.update({
            "XDG_CONFIG_HOME": self.config_home,
            "XDG_RUNTIME_DIR": runtime,
            "QT_QPA_PLATFORM": "xcb",
            "QT_AUTO_SCREEN_SCALE_FACTOR": "0",
            "NO_AT_BRIDGE": "1",
        })
        if scale != 1:
            self.env["QT_SCALE_FACTOR"] = str(scale)

    def hide_tahoma(self):
        """Makes the machine look like one without Tahoma to the program: no data folder holds
        Wine's copy and fontconfig rejects any other."""
        no_data = os.path.join(self.workdir, "no-tahoma-data")
        os.makedirs(no_data, exist_ok=True)
        self.env.update({
            "XDG_DATA_HOME": no_data,
            "XDG_DATA_DIRS": no_data,
            "FONTCONFIG_FILE": FONTS_WITHOUT_TAHOMA,
        })

    # --- processes -------------------------------------------------------------------------

    def spawn(self, args, log_name, env=None, **kwargs):
        log = open(os.path.join(self.workdir, log_name), "ab")
        process = subprocess.Popen(args, env=self.env if env is None else env, stdout=log,
                                   stderr=subprocess.STDOUT,
                                   start_new_session=True, preexec_fn=_die_with_this_script,
                                   **kwargs)
        log.close()
        self.processes.append(process)
        return process

    def start(self):
        # Now and then a desktop comes up whose openbox announces itself but never manages a
        # window, not even after openbox is restarted. Such a desktop is thrown away and a new
        # one started on another display; the program is started only on a desktop whose
        # window manager has managed a probe window.
        for attempt in range(1, DESKTOP_ATTEMPTS + 1):
            server = self.start_x_server()
            wm = self.spawn(["openbox", "--sm-disable", *self.openbox_options()], "openbox.log")
            try:
                self.wait_for_managing_window_manager(wm)
                return
            except Failure as failure:
                self.stop_process(wm)
                self.stop_process(server)
                if attempt == DESKTOP_ATTEMPTS:
                    raise
                print(f"desktop {self.display} (attempt {attempt}) is not usable: {failure}; "
                      "starting another", flush=True)

    def openbox_options(self):
        """Openbox's own configuration, with the scenario's window rules added when it has any."""
        if not self.window_rules:
            return []
        with open(OPENBOX_CONFIG, encoding="utf-8") as config:
            text = config.read()
        check("<applications>" in text, f"{OPENBOX_CONFIG} has no <applications> section")
        text = text.replace("<applications>", "<applications>\n" + "\n".join(self.window_rules),
                            1)
        path = os.path.join(self.workdir, "openbox-rc.xml")
        with open(path, "w", encoding="utf-8") as config:
            config.write(text)
        return ["--config-file", path]

    def start_x_server(self):
        # A random display number well above the usual ones; Xvfb reports through the pipe once
        # it is ready, or ends at once when the number is taken, and the next one is tried.
        for number in random.sample(range(100, 1000), 20):
            if os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            read_end, write_end = os.pipe()
            try:
                server = self.spawn(
                    ["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0",
                     "{}x{}x24".format(*self.x_screen_size()), "-nolisten", "tcp", "-noreset"],
                    "xvfb.log", pass_fds=(write_end,))
            finally:
                os.close(write_end)
            try:
                text = self.read_display(read_end, server)
            finally:
                os.close(read_end)
            if text:
                self.display = ":" + text
                self.env["DISPLAY"] = self.display
                return server
            self.stop_process(server)
        raise Failure(f"no free display for Xvfb; see {self.workdir}/xvfb.log")

    def x_screen_size(self):
        """The size of the X server's screen."""
        return self.screen

    @staticmethod
    def read_display(read_end, server):
        """The display number Xvfb writes once it is ready; empty when it ended first."""
        text = b""
        deadline = time.monotonic() + START_TIMEOUT
        while not text.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            ready, _, _ = select.select([read_end], [], [], max(0.0, remaining))
            if not ready:
                raise Failure("Xvfb did not report a display in time")
            chunk = os.read(read_end, 64)
            if not chunk:
                server.wait()
                return ""
            text += chunk
        return text.decode().strip()

    def wait_for_managing_window_manager(self, wm):
        def announced():
            if wm.poll() is not None:
                raise Failure(f"openbox ended at start (status {wm.returncode})")
            out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check_status=False)
            return "window id" in out, out.strip()

        wait_for("openbox to announce itself", announced, START_TIMEOUT)

        title = "korvane-e2e-wm-probe"
        probe = self.spawn(["xmessage", "-name", title, "-title", title, "-geometry", "+0+0",
                            "window manager probe"], "wm-probe.log")
        try:
            def managed():
                found = self.find_windows(title)
                if len(found) != 1:
                    return False, found
                extents = self.run(["xprop", "-id", str(found[0]), "_NET_FRAME_EXTENTS"],
                                   check_status=False)
                return "=" in extents, extents.strip()

            wait_for("openbox to manage a probe window", managed, WM_PROBE_TIMEOUT)
        finally:
            self.stop_process(probe)
        wait_for("the probe window to go", lambda: (not self.find_windows(title), title),
                 STEP_TIMEOUT)

    def stop_process(self, process):
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            process.wait(timeout=STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
        if process in self.processes:
            self.processes.remove(process)

    def start_app(self):
        log_name = f"korvane-{len(self.processes):02d}.log"
        self.app = self.spawn([self.program], log_name, env=self.program_env())
        try:
            main = self.wait_for_window(MAIN_TITLE, START_TIMEOUT)
        except Failure as failure:
            raise Failure(f"{failure}\n{self.window_tree()}\n{self.backtrace(self.app)}") \
                from failure
        self.wait_for_stable_frame(main)
        return main

    def program_env(self):
        """The program's environment: the harness's own, on this desktop."""
        return self.env

    def x_env(self):
        """The environment for X queries: on the display where the program's X windows are."""
        return self.env

    def window_tree(self):
        """Every window on the display with its map state, to tell a hidden window from none."""
        tree = self.run(["xwininfo", "-root", "-tree"], check_status=False, env=self.x_env())
        lines = [line for line in tree.splitlines() if "Korvane" in line or "Log" in line]
        states = []
        for line in lines:
            window = line.split()[0]
            info = self.run(["xwininfo", "-id", window], check_status=False, env=self.x_env())
            state = [l.strip() for l in info.splitlines() if "Map State" in l or "Absolute" in l]
            states.append(f"{line.strip()} {state}")
        return "windows:\n" + "\n".join(states)

    @staticmethod
    def backtrace(process):
        """Where a program that is still running stands, when gdb is there to tell."""
        if process.poll() is not None or shutil.which("gdb") is None:
            return "(no backtrace)"
        result = subprocess.run(["gdb", "-p", str(process.pid), "-batch", "-ex",
                                 "thread apply all bt 30"], capture_output=True, timeout=60)
        lines = result.stdout.decode(errors="replace").splitlines()
        return "\n".join(line for line in lines if line.startswith(("#", "Thread")))

    def app_output(self):
        """What every run of the program in this scenario wrote to stdout and stderr."""
        output = []
        for path in sorted(glob.glob(os.path.join(self.workdir, "korvane-*.log"))):
            with open(path, encoding="utf-8", errors="replace") as log:
                output.append(log.read())
        return "".join(output)

    def check_no_sanitizer_reports(self):
        output = self.app_output()
        for marker in ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer"):
            check(marker not in output, f"the program reported {marker!r}:\n{output}")

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for process in reversed(self.processes):
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                process.wait(5)

    # --- X queries -------------------------------------------------------------------------

    def run(self, args, check_status=True, binary=False, timeout=STEP_TIMEOUT, env=None):
        result = subprocess.run(args, env=self.env if env is None else env, capture_output=True,
                                timeout=timeout)
        if check_status and result.returncode != 0:
            raise Failure(f"{' '.join(args)} failed ({result.returncode}): "
                          f"{result.stderr.decode(errors='replace').strip()}")
        return result.stdout if binary else result.stdout.decode(errors="replace")

    def find_windows(self, title):
        out = self.run(["xdotool", "search", "--onlyvisible", "--name",
                        "^" + re.escape(title) + "$"], check_status=False, env=self.x_env())
        return [int(line) for line in out.split()]

    def wait_for_window(self, title, timeout=STEP_TIMEOUT):
        def probe():
            if self.app is not None and self.app.poll() is not None:
                raise Failure(f"the program ended (status {self.app.returncode}) before "
                              f"showing {title!r}:\n{self.app_output()}")
            found = self.find_windows(title)
            return len(found) == 1, found

        return wait_for(f"the window {title!r}", probe, timeout)[0]

    def program_windows(self):
        """Every mapped window of the program, its popup menus included."""
        out = self.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.app.pid)],
                       check_status=False, env=self.x_env())
        return [int(line) for line in out.split()]

    def start_other_program(self):
        """Starts a window of another program and returns it once it is managed."""
        title = "korvane-e2e-other-program"
        self.spawn(["xmessage", "-name", title, "-title", title, "-geometry", "+900+40",
                    "another program"], "other-program.log")
        window = self.wait_for_window(title)
        self.wait_for_stable_frame(window)
        return window

    def wait_for_hidden(self, title):
        wait_for(f"the window {title!r} to hide", lambda: (not self.find_windows(title), title))

    def client_rect(self, window):
        out = self.run(["xwininfo", "-id", str(window)], env=self.x_env())

        def field(name):
            match = re.search(rf"^\s*{name}:\s*(-?\d+)", out, re.MULTILINE)
            check(match, f"xwininfo shows no {name} for window {window}")
            return int(match.group(1))

        return Rect(field("Absolute upper-left X"), field("Absolute upper-left Y"),
                    field("Width"), field("Height"))

    def frame_extents(self, window):
        out = self.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"], check_status=False,
                       env=self.x_env())
        match = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
        return tuple(int(v) for v in match.groups()) if match else None

    def frame_rect(self, window):
        extents = self.frame_extents(window)
        check(extents is not None, f"window {window} has no _NET_FRAME_EXTENTS")
        left, right, top, bottom = extents
        client = self.client_rect(window)
        return Rect(client.x - left, client.y - top, client.width + left + right,
                    client.height + top + bottom)

    def placed_rect(self, window):
        """Where the window manager has put the window's frame, or None and why not (yet)."""
        if self.frame_extents(window) is None:
            return None, f"window {window} not framed yet"
        return self.frame_rect(window), None

    def wait_for_stable_frame(self, window):
        """Waits until the window stands where placed_rect tells, the same four looks in a row."""
        last = []

        def probe():
            rect, why = self.placed_rect(window)
            if rect is None:
                last.clear()
                return False, why
            last.append(rect)
            return len(last) >= 4 and all(r == rect for r in last[-4:]), rect

        return wait_for("the window to settle", probe)

    def screen_pixel(self, x, y):
        data = self.run(["import", "-window", "root", "-depth", "8", "ppm:-"], binary=True)
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        check(header, "import gave no PPM picture")
        width = int(header.group(1))
        offset = header.end() + (y * width + x) * 3
        return tuple(data[offset:offset + 3])

    def screenshot(self, name, window=None):
        os.makedirs(self.artefacts, exist_ok=True)
        path = os.path.join(self.artefacts, f"e2e_{self.scenario}_{name}.png")
        target = "root" if window is None else str(window)
        self.run(["import", "-window", target, path])
        return path

    def move_window(self, window, x, y):
        """Moves a window through the window manager so that its client area starts at x, y."""
        self.run(["xdotool", "windowmove", str(window), str(x), str(y)])

        def probe():
            client = self.client_rect(window)
            return (client.x, client.y) == (x, y), client

        wait_for(f"the window to move to {x}, {y}", probe)
        return self.wait_for_stable_frame(window)

    # --- input -----------------------------------------------------------------------------

    def open_context_menu(self, window, point):
        """Right-clicks point of window and waits for the menu; returns the program's windows
        from before, so that a caller can wait for the menu to close again."""
        before = set(self.program_windows())
        self.click(window, point, button=3)
        wait_for("the context menu", lambda: (bool(set(self.program_windows()) - before),
                                              self.program_windows()))
        return before

    def on_screen(self, point):
        """A point in the program's own pixels, in the screen's, rounded half up as Qt does."""
        return tuple(math.floor(coordinate * self.scale + 0.5) for coordinate in point)

    def click(self, window, point, button=1):
        x, y = self.on_screen(point)
        self.run(["xdotool", "mousemove", "--window", str(window), str(x), str(y),
                  "click", str(button)])

    def double_click(self, window, point):
        x, y = self.on_screen(point)
        self.run(["xdotool", "mousemove", "--window", str(window), str(x), str(y),
                  "click", "--repeat", "2", "--delay", "80", "1"])

    def keys(self, *names):
        if names:
            self.run(["xdotool", "key", "--delay", "20", *names])

    def type(self, text):
        self.run(["xdotool", "type", "--delay", "20", text])

    def activate(self, window):
        self.run(["xdotool", "windowactivate", "--sync", str(window)])

    def active_window(self):
        out = self.run(["xdotool", "getactivewindow"], check_status=False).strip()
        return int(out) if out.isdigit() else None

    def wait_for_active(self, window, what):
        wait_for_value(what, self.active_window, window)

    # --- clipboard -------------------------------------------------------------------------

    def read_clipboard(self, selection="clipboard"):
        result = subprocess.run(["xclip", "-selection", selection, "-o"], env=self.x_env(),
                                capture_output=True, timeout=STEP_TIMEOUT)
        return result.stdout if result.returncode == 0 else None

    def put_on_clipboard(self, text, selection="clipboard"):
        """Makes xclip own the clipboard, or the primary selection, with the text (bytes)."""
        owner = self.spawn(["xclip", "-quiet", "-selection", selection, "-i"], "xclip.log",
                           stdin=subprocess.PIPE)
        owner.stdin.write(text)
        owner.stdin.close()
        wait_for_value(f"xclip to own the {selection} selection",
                       lambda: self.read_clipboard(selection), text)

    def put_marker_on_clipboard(self):
        """Puts a new marker text on the clipboard and returns it."""
        self.sentinels += 1
        marker = f"korvane-e2e-marker-{self.sentinels}".encode()
        self.put_on_clipboard(marker)
        return marker

    def clipboard_after(self, action):
        """Puts a marker text on the clipboard, runs action, returns the text that replaced it."""
        marker = self.put_marker_on_clipboard()
        action()

        def probe():
            text = self.read_clipboard()
            return text is not None and text != marker, text

        return wait_for("the program to fill the clipboard", probe)


class View:
    """A window as Weston's scene shows it."""

    def __init__(self, match):
        self.role = match.group("role")
        self.pid = int(match.group("pid"))
        self.surface = int(match.group("surface"))
        title = re.match(r"top-level window '(.*)'( of .*)?$", match.group("description"))
        self.title = title.group(1) if title else None
        self.frame = Rect(int(match.group("x")), int(match.group("y")),
                          int(match.group("right")) - int(match.group("x")),
                          int(match.group("bottom")) - int(match.group("y")))
        self.opaque = None
        if match.group("opaque_x") is not None:
            self.opaque = Rect(int(match.group("opaque_x")), int(match.group("opaque_y")),
                               int(match.group("opaque_right")) - int(match.group("opaque_x")),
                               int(match.group("opaque_bottom")) - int(match.group("opaque_y")))

    def __repr__(self):
        return f"View({self.role}, pid {self.pid}, {self.title!r}, {self.frame})"


class WestonDesktop(Desktop):
    """Weston with XWayland, as a Wayland session runs them, nested in a private Xvfb server.

    Weston's headless back-end has no seat: no input reaches a window there (XTest input
    crashed its XWayland, and wl-paste finds no clipboard: "Missing a seat"). Its X11 back-end
    draws the compositor's output into a window on Xvfb and takes that server's pointer and
    keyboard as its seat, so xdotool on Xvfb drives the compositor as a user does, and through
    it XWayland's windows and native ones alike. The output fills Xvfb's screen from its top
    left corner, so the compositor's coordinates are Xvfb's. Where a window stands comes from
    Weston's own account of its scene (weston-debug scene-graph), for XWayland's windows as
    well: XWayland's idea of their positions need not be Weston's.

    The back-end follows the X pointer by its relative motion: only when the pointer enters the
    output window does Weston take its position as it is. Left alone, Weston's pointer drifts
    from the X one wherever it was ever held at the output's edge, or when the output was
    mapped under a pointer it never saw enter (at start, clicks landed on the panel's terminal
    launcher). So Xvfb's screen has a strip right of the output, and every placement of the
    pointer leaves the output through it and enters at its target. The X input focus is set
    on the output window, so that the pointer leaving it takes no focus from Weston.

    native: the program is started with QT_QPA_PLATFORM=wayland; otherwise plainly, as from a
    Wayland session's menu, with WAYLAND_DISPLAY and XWayland's DISPLAY both set."""

    # The strip of Xvfb's screen right of Weston's output, where the pointer goes between places.
    OUTSIDE = 8

    def __init__(self, program, workdir, artefacts, scenario, native=False):
        super().__init__(program, workdir, artefacts, scenario)
        self.native = native
        self.xwayland_env = None

    def x_screen_size(self):
        return self.screen[0] + self.OUTSIDE, self.screen[1]

    def start(self):
        self.start_x_server()
        runtime = self.env["XDG_RUNTIME_DIR"]
        # Clients repeat a held key themselves, after the delay Weston tells them. Under load a
        # release can reach the program later than the usual 400 ms after its press, and a
        # single tap would repeat: a tap here is never meant to be held.
        config = os.path.join(self.workdir, "weston.ini")
        with open(config, "w") as ini:
            ini.write("[keyboard]\nrepeat-delay=60000\n")
        compositor = self.spawn(
            ["weston", "--backend=x11-backend.so", "--use-pixman", f"--config={config}",
             "--xwayland", "--debug", "--idle-time=0", f"--socket={WAYLAND_SOCKET}",
             f"--width={self.screen[0]}", f"--height={self.screen[1]}"], "weston.log")

        def listening():
            if compositor.poll() is not None:
                raise Failure(f"weston ended at start (status {compositor.returncode}); see "
                              f"{self.workdir}/weston.log")
            with open(os.path.join(self.workdir, "weston.log"), errors="replace") as log:
                match = re.search(r"xserver listening on display (:\d+)", log.read())
            socket = os.path.exists(os.path.join(runtime, WAYLAND_SOCKET))
            return match is not None and socket, match.group(1) if match else None

        xwayland = wait_for("Weston and its XWayland to listen", listening, START_TIMEOUT)
        self.env["WAYLAND_DISPLAY"] = WAYLAND_SOCKET
        self.xwayland_env = dict(self.env, DISPLAY=xwayland)
        # The desktop is up once Weston's shell has put its panel on the output.
        wait_for("Weston's panel", lambda: ("panel for output" in self.scene(), None),
                 START_TIMEOUT)
        output = self.run(["xdotool", "search", "--maxdepth", "1", "--class", "weston"]).split()
        check(len(output) == 1, f"{len(output)} windows of Weston's output on Xvfb")
        self.run(["xdotool", "windowfocus", "--sync", output[0]])

    def program_env(self):
        env = dict(self.xwayland_env, XDG_SESSION_TYPE="wayland")
        env.pop("QT_QPA_PLATFORM", None)
        if self.native:
            env["QT_QPA_PLATFORM"] = "wayland"
        return env

    # --- where the windows are -------------------------------------------------------------

    def scene(self):
        return self.run(["weston-debug", "scene-graph"], check_status=False)

    def views(self, scene=None):
        """The views in Weston's scene, or in the given account of it."""
        return [View(match) for match in SCENE_VIEW.finditer(scene or self.scene())]

    def x_env(self):
        return self.xwayland_env

    def find_windows(self, title):
        if not self.native:
            return super().find_windows(title)
        return [view.surface for view in self.views()
                if view.role == "xdg_toplevel" and view.title == title and
                self.app is not None and view.pid == self.app.pid]

    def window_tree(self):
        return "Weston's scene:\n" + self.scene()

    def client_rect(self, window):
        rect, why = self.placed_rect(window)
        check(rect is not None, why)
        return rect

    def placed_rect(self, window):
        """Where Weston shows the window's client area, or None and why not (yet): an X window
        is mapped on XWayland a moment before Weston's window manager has framed it and Weston
        shows it."""
        if self.native:
            found = [view for view in self.views() if view.surface == window]
            if len(found) != 1 or found[0].opaque is None:
                return None, f"no view of surface {window} with an opaque area in Weston's " \
                             f"scene:\n{self.scene()}"
            return found[0].opaque, None
        # XWayland's idea of where an X window stands need not be Weston's: a window is found
        # in Weston's scene by the size of the frame Weston's window manager put around it, and
        # stands in it where it stands in that frame.
        info = self.run(["xwininfo", "-children", "-id", str(window)], env=self.x_env())
        parent = re.search(r"Parent window id: (0x[0-9a-f]+)", info)
        check(parent, f"xwininfo shows no parent of window {window}")
        frame = super().client_rect(int(parent.group(1), 16))
        client = super().client_rect(window)
        scene = self.scene()
        views = [view for view in self.views(scene) if view.role == "(null)" and
                 (view.frame.width, view.frame.height) == (frame.width, frame.height)]
        if len(views) != 1:
            return None, f"{len(views)} views of XWayland's frame {frame} in Weston's " \
                         f"scene:\n{scene}"
        return Rect(views[0].frame.x + client.x - frame.x, views[0].frame.y + client.y - frame.y,
                    client.width, client.height), None

    # --- input and pictures ----------------------------------------------------------------

    def pointer(self, window, point):
        client = self.client_rect(window)
        x, y = self.on_screen(point)
        return self.place(client.x + x, client.y + y)

    def place(self, x, y):
        """xdotool commands that put Weston's pointer at (x, y): out of the output, and in at
        (x, y), where Weston takes the position as it is."""
        return ["mousemove", str(self.screen[0] + self.OUTSIDE // 2), "0",
                "mousemove", str(x), str(y)]

    def click(self, window, point, button=1):
        self.run(["xdotool", *self.pointer(window, point), "click", str(button)])

    def double_click(self, window, point):
        self.run(["xdotool", *self.pointer(window, point),
                  "click", "--repeat", "2", "--delay", "80", "1"])

    def title_bar(self, window):
        """A point on the window's title bar, above the middle of its client area."""
        client = self.client_rect(window)
        return client.x + client.width // 2, client.y - 10

    def activate(self, window):
        self.run(["xdotool", *self.place(*self.title_bar(window)), "click", "1"])

    def drag_title_bar(self, window, dx, dy):
        """Drags the window by its title bar, as a user moves it. With the button down the
        pointer stays in the output, where relative motion is exact."""
        x, y = self.title_bar(window)
        steps = 10
        path = []
        for step in range(1, steps + 1):
            path += ["mousemove", str(x + dx * step // steps), str(y + dy * step // steps),
                     "sleep", "0.05"]
        self.run(["xdotool", *self.place(x, y), "mousedown", "1", "sleep", "0.2", *path,
                  "mouseup", "1"])

    def screenshot(self, name, window=None):
        os.makedirs(self.artefacts, exist_ok=True)
        path = os.path.join(self.artefacts, f"e2e_{self.scenario}_{name}.png")
        r = Rect(0, 0, *self.screen)
        if window is not None:
            r = self.client_rect(window)
        crop = ["-crop", f"{r.width}x{r.height}+{r.x}+{r.y}", "+repage"]
        self.run(["import", "-window", "root", *crop, path])
        return path

    # --- clipboard -------------------------------------------------------------------------

    def read_clipboard(self, selection="clipboard"):
        primary = ["--primary"] if selection == "primary" else []
        result = subprocess.run(["wl-paste", "--no-newline", *primary], env=self.env,
                                capture_output=True, timeout=STEP_TIMEOUT)
        return result.stdout if result.returncode == 0 else None

    def read_x_clipboard(self):
        """The clipboard as X programs on XWayland see it."""
        return super().read_clipboard()

    def put_on_clipboard(self, text, selection="clipboard"):
        primary = ["--primary"] if selection == "primary" else []
        owner = self.spawn(["wl-copy", "--foreground", *primary], "wl-copy.log",
                           stdin=subprocess.PIPE)
        owner.stdin.write(text)
        owner.stdin.close()
        wait_for_value(f"wl-copy to own the {selection} selection",
                       lambda: self.read_clipboard(selection), text)


class Korvane:
    """The program's two windows as the user sees them."""

    def __init__(self, desktop, at=PARKING):
        """Starts the program; at is where its main window is moved first, None to leave it."""
        self.desktop = desktop
        self.main = desktop.start_app()
        self.log = None
        if at is not None:
            self.move(*at)

    def move(self, x, y):
        self.desktop.move_window(self.main, x, y)

    def select_instruction(self, group, page, entry):
        d = self.desktop
        d.activate(self.main)
        d.click(self.main, MEMO1)  # a fixed control just before the group tabs in the tab chain
        d.keys("Tab", *["Left"] * (GROUP_COUNT - 1), *["Right"] * group)
        d.keys("Tab", *["Left"] * (MAX_PAGES - 1), *["Right"] * page)
        d.keys("Tab", "Home", *["Right"] * entry)

    def select_group(self, group):
        d = self.desktop
        d.activate(self.main)
        d.click(self.main, MEMO1)
        d.keys("Tab", *["Left"] * (GROUP_COUNT - 1), *["Right"] * group)

    def set_operand(self, text):
        d = self.desktop
        d.click(self.main, VALDISP_X)
        d.keys("End", "BackSpace", "BackSpace", "BackSpace")
        d.type(text)

    def retype_pc_low(self, text):
        d = self.desktop
        d.click(self.main, PC_2)
        d.keys("End", *["BackSpace"] * 5)
        d.type(text)

    def select_branch_by_zero(self):
        """BRA with a displacement of 0: its target, the PC + 4, shows the PC it was made at."""
        self.select_instruction(group=1, page=0, entry=4)  # BRA disp x 2, PC
        self.set_operand("0")

    def generate(self):
        self.desktop.click(self.main, GENCODE_X)

    def generate_and_copy_all(self):
        self.generate()
        self.show_log()
        return self.copy_all()

    def open_find(self):
        """Opens "Find instruction" with Ctrl+F and returns its window."""
        self.desktop.activate(self.main)
        self.desktop.keys("ctrl+f")
        return self.desktop.wait_for_window(FIND_TITLE)

    def find(self, text):
        """Finds the text and shows it with Enter; its text from before is selected, so typing
        replaces it."""
        self.open_find()
        self.desktop.type(text)
        self.desktop.keys("Return")
        self.desktop.wait_for_hidden(FIND_TITLE)

    def toggle_log(self):
        self.desktop.click(self.main, ILOG)

    def show_log(self):
        self.toggle_log()
        self.log = self.desktop.wait_for_window(LOG_TITLE)
        self.desktop.wait_for_stable_frame(self.log)
        return self.log

    def hide_log(self):
        self.toggle_log()
        self.desktop.wait_for_hidden(LOG_TITLE)

    def copy_all(self):
        return self.desktop.clipboard_after(lambda: self.desktop.click(self.log, COPY_ALL))

    def copy_selection(self):
        return self.desktop.clipboard_after(lambda: self.desktop.click(self.log, COPY_SELECTION))

    def clear_log(self):
        self.desktop.click(self.log, CLEAR_WINDOW)

    def background(self):
        origin = self.desktop.client_rect(self.main)
        x, y = self.desktop.on_screen(BACKGROUND_SAMPLE)
        return self.desktop.screen_pixel(origin.x + x, origin.y + y)

    def wait_for_background(self, theme, what):
        wait_for_value(what, self.background, expected_background(theme))

    def close_main_window(self, before_close=None):
        """Closes the main window through the window manager (Alt+F4) and waits for the exit;
        before_close runs right before the keys are sent."""
        d = self.desktop
        d.activate(self.main)
        if before_close is not None:
            before_close()
        # Under load an Alt+F4 sent through XTest was seen to go missing now and then, the
        # program idle with its window active: the keys are sent again while it runs. A close
        # that hangs still fails, as the time limit counts from the first press.
        deadline = time.monotonic() + CLOSE_TIMEOUT
        while True:
            d.keys("alt+F4")
            try:
                status = d.app.wait(min(CLOSE_RESEND, max(0.0, deadline - time.monotonic())))
                break
            except subprocess.TimeoutExpired:
                if time.monotonic() >= deadline:
                    raise Failure(f"the program did not end within {CLOSE_TIMEOUT:.0f} s after "
                                  f"Alt+F4\n{d.backtrace(d.app)}")
        check_equal(status, 0, "exit status of the program after Alt+F4")


# --- scenarios -----------------------------------------------------------------------------

def scenario_copy_all(desktop):
    """BRA with 7FF, generated and copied with "Copy all": code, TAB, command line, CR LF."""
    app = Korvane(desktop)
    app.select_instruction(group=1, page=0, entry=4)  # Branch / Branch to / "BRA disp x 2, PC "
    app.set_operand("7FF")
    app.generate()
    app.show_log()
    desktop.screenshot("main", app.main)
    desktop.screenshot("log", app.log)
    desktop.screenshot("screen")
    check_equal(app.copy_all(), b"A7FF\tBRA 0x06005002\r\n", "clipboard after Copy all")


def scenario_copy_all_without_tahoma(desktop):
    """The same on a machine without Tahoma, in the fallback font."""
    desktop.hide_tahoma()
    scenario_copy_all(desktop)


def scenario_copy_selection(desktop):
    """Several rows: "Copy selection" copies the current row, first row by default, no CR LF."""
    app = Korvane(desktop)
    app.select_instruction(group=1, page=0, entry=4)  # BRA disp x 2, PC
    rows = [
        (b"7FF", b"A7FF\tBRA 0x06005002"),
        (b"1", b"A001\tBRA 0x06004006"),
        (b"800", b"A800\tBRA 0x06003004"),  # the displacement is signed: -0x800 x 2
    ]
    for operand, _ in rows:
        app.set_operand(operand.decode())
        app.generate()
    app.select_instruction(group=0, page=0, entry=1)  # Arithmetic / ADD #imm, Rn
    app.set_operand("7f")
    app.generate()
    rows.append((b"7f", b"707F\tADD #0x7F, R0"))

    app.show_log()
    desktop.screenshot("log", app.log)
    check_equal(app.copy_selection(), rows[0][1], "clipboard after Copy selection")
    check_equal(app.copy_all(), b"".join(line + b"\r\n" for _, line in rows),
                "clipboard after Copy all")

    # The focus is on "Copy all"; the grid follows "Clear window" in the tab chain.
    desktop.keys("Tab", "Tab", "ctrl+End")
    check_equal(app.copy_selection(), rows[-1][1], "Copy selection with the last row current")

    app.clear_log()
    check_equal(app.copy_all(), b"", "clipboard after Clear window and Copy all")


def read_settings(path):
    """The [Settings] section of the config file as a dict, None when there is none."""
    if not os.path.exists(path):
        return None
    section = None
    values = None
    with open(path, encoding="utf-8") as config:
        for line in config:
            line = line.strip()
            if line.startswith("[") and line.endswith("]"):
                section = line[1:-1]
                if section == "Settings" and values is None:
                    values = {}
            elif section == "Settings" and "=" in line:
                key, value = line.split("=", 1)
                values[key.strip()] = value.strip()
    return values


def scenario_settings_restart(desktop):
    """Theme and group survive Alt+F4 and a restart, through $XDG_CONFIG_HOME/QARN.conf."""
    config = os.path.join(desktop.config_home, "QARN.conf")
    app = Korvane(desktop)
    app.wait_for_background(0, "the Desert background on a first start")

    for _ in range(3):  # Desert -> Grass -> Silver -> Sky
        desktop.click(app.main, UPDOWN1_RAISE)
    app.wait_for_background(3, "the Sky background after three presses of the right arrow")
    app.select_group(6)  # Transfer
    check_equal(read_settings(config), None, "settings before the first close")
    desktop.screenshot("before_close", app.main)
    app.close_main_window()
    check_equal(read_settings(config), {"Theme": "3", "Tab": "6"}, "settings after Alt+F4")

    app = Korvane(desktop)
    app.wait_for_background(3, "the Sky background after the restart")
    desktop.screenshot("restarted", app.main)
    # The default selection is the first entry of the stored group's first page.
    app.generate()
    app.show_log()
    check_equal(app.copy_all(), b"9000\tMOV.W @(0x06004004), R0\r\n",
                "clipboard of a row generated with the default selection after the restart")
    # Every close writes both values, here with the log window showing.
    desktop.click(app.main, UPDOWN1_LOWER)  # Sky -> Silver
    app.wait_for_background(2, "the Silver background after a press of the left arrow")
    app.select_group(0)  # Arithmetic
    app.close_main_window()
    check_equal(read_settings(config), {"Theme": "2", "Tab": "0"}, "settings after second close")


def kind_of(path):
    """What stands at path: file, folder, link, fifo, other or missing (links not followed)."""
    try:
        mode = os.lstat(path).st_mode
    except FileNotFoundError:
        return "missing"
    for test, kind in ((stat.S_ISLNK, "link"), (stat.S_ISREG, "file"), (stat.S_ISDIR, "folder"),
                       (stat.S_ISFIFO, "fifo")):
        if test(mode):
            return kind
    return "other"


def scenario_settings_hostile_folder(desktop):
    """Whatever stands in the config folder, the program starts, and Alt+F4 ends it at once.

    Lock files of the kind Qt's settings left there (a folder, a FIFO, a fresh empty file) are no
    reason to wait: the settings are read and saved past them. A FIFO where the settings file
    should be, or a link to one, gives the default theme and is neither opened nor replaced."""
    config = os.path.join(desktop.config_home, "QARN.conf")
    lock = config + ".lock"
    elsewhere = os.path.join(desktop.workdir, "fifo")

    def stored(theme, tab):
        with open(config, "w", encoding="ascii") as file:
            file.write(f"[Settings]\nTheme={theme}\nTab={tab}\n")

    def touch_lock():
        # Made just before the close: a lock file younger than 30 s was taken for a live one.
        open(lock, "w").close()

    # case: (name, preparation, touched right before the close, kinds after the close)
    cases = [
        ("lock folder", lambda: (stored(3, 4), os.mkdir(lock)), None, ("file", "folder")),
        ("lock FIFO", lambda: (stored(3, 4), os.mkfifo(lock)), None, ("file", "fifo")),
        ("fresh empty lock file", lambda: stored(3, 4), touch_lock, ("file", "file")),
        ("FIFO as the settings file", lambda: os.mkfifo(config), None, ("fifo", "missing")),
        ("link to a FIFO", lambda: (os.mkfifo(elsewhere), os.symlink(elsewhere, config)), None,
         ("link", "missing")),
    ]
    for name, prepare, before_close, kinds in cases:
        shutil.rmtree(desktop.config_home)
        os.makedirs(desktop.config_home)
        if os.path.lexists(elsewhere):
            os.remove(elsewhere)
        prepare()
        try:
            app = Korvane(desktop)
            locked = os.path.lexists(lock) or before_close is not None
            if locked:
                app.wait_for_background(3, "the stored Sky background")
                desktop.click(app.main, UPDOWN1_LOWER)  # Sky -> Silver
                app.wait_for_background(2, "the Silver background after a press of the left arrow")
            else:
                app.wait_for_background(0, "the default Desert background")
            app.close_main_window(before_close)
        except Failure as failure:
            raise Failure(f"{name}: {failure}") from failure
        check_equal((kind_of(config), kind_of(lock)), kinds, f"{name}: what stands in the folder")
        if locked:
            check_equal(read_settings(config), {"Theme": "2", "Tab": "4"},
                        f"{name}: settings saved past the lock")
        else:
            check_equal(kind_of(elsewhere), "missing" if kinds[0] == "fifo" else "fifo",
                        f"{name}: the FIFO the link leads to")
            check_equal(sorted(os.listdir(desktop.config_home)), ["QARN.conf"],
                        f"{name}: entries of the config folder")


def near(desktop, seen, expected):
    """Whether a position on the screen is the expected one: exactly at scale 1; at another
    scale within one of the program's pixels. Qt measures a window manager's frame in whole
    pixels of the program's, so a border 1 screen pixel wide counts as 1 of them at scale 2,
    and the log may stand that much further out."""
    return seen == expected if desktop.scale == 1 else abs(seen - expected) <= desktop.scale


def check_docked(desktop, main, log, what):
    """The log frame stands 10 px right of the main frame, bottom edges level, exactly (10 of
    the program's pixels at a scale, as near as the screen's pixels allow)."""
    gap = round(10 * desktop.scale)

    def probe():
        m = desktop.frame_rect(main)
        lg = desktop.frame_rect(log)
        return near(desktop, lg.x, m.right + gap) and near(desktop, lg.bottom, m.bottom), (m, lg)

    try:
        wait_for(what, probe, SETTLE_TIMEOUT)
    except Failure:
        m, lg = probe()[1]
        raise Failure(f"{what}: main frame {m}, log frame {lg}; expected log left "
                      f"{m.right + gap} (seen {lg.x}), log bottom {m.bottom} (seen {lg.bottom})")


def check_centred(desktop, window):
    """The window's frame stands centred on the screen; where the screen is too small for it, at
    the screen's edge, so that its caption stays on the screen."""
    def probe():
        frame = desktop.frame_rect(window)
        expected = tuple(max(0, (side - size) // 2)
                         for side, size in zip(desktop.screen, (frame.width, frame.height)))
        return (near(desktop, frame.x, expected[0]) and near(desktop, frame.y, expected[1]),
                f"{frame}, centred would be at {expected}")

    # The program may place the window more than once while the window manager frames it.
    wait_for("the main window's frame to stand centred on the screen", probe, SETTLE_TIMEOUT)


def scenario_start_placement(desktop):
    """At start the main window is centred, the log hidden; shown, the log stands docked beside it."""
    app = Korvane(desktop, at=None)
    check_equal(desktop.find_windows(LOG_TITLE), [], "visible log windows at start")
    check_centred(desktop, app.main)
    app.show_log()
    log_client = desktop.client_rect(app.log)
    check_equal((log_client.width, log_client.height), (259, 218), "log client size")
    check_docked(desktop, app.main, app.log, "log docked when first shown")
    desktop.screenshot("screen")


def scenario_scaled(desktop):
    """At a scale factor the windows keep their layout in the program's own pixels: each client
    area is its size times the scale, the main window stands centred, the background has the
    colour of its row, the log docks 10 of the program's pixels beside the main window and
    follows it, and clicks at the scaled places of the controls generate and copy as at scale 1."""
    app = Korvane(desktop, at=None)
    client = desktop.client_rect(app.main)
    check_equal((client.width, client.height), desktop.on_screen((704, 637)),
                "main window client size")
    check_centred(desktop, app.main)
    app.wait_for_background(0, "the Desert background")
    app.select_instruction(group=1, page=0, entry=4)  # BRA disp x 2, PC
    app.set_operand("7FF")
    app.generate()
    app.show_log()
    client = desktop.client_rect(app.log)
    check_equal((client.width, client.height), desktop.on_screen((259, 218)), "log client size")
    check_docked(desktop, app.main, app.log, "log docked when first shown")
    desktop.screenshot("main", app.main)
    desktop.screenshot("log", app.log)
    desktop.screenshot("screen")
    check_equal(app.copy_all(), b"A7FF\tBRA 0x06005002\r\n", "clipboard after Copy all")
    app.move(*desktop.on_screen((40, 60)))
    check_docked(desktop, app.main, app.log, "log docked after the main window moved")


def scenario_log_follows_move(desktop):
    """A shown log window follows every move of the main window."""
    app = Korvane(desktop)
    app.show_log()
    for x, y in ((40, 60), (300, 200)):
        app.move(x, y)
        check_docked(desktop, app.main, app.log, f"log docked after moving the main window to "
                                                 f"{x}, {y}")
    desktop.screenshot("screen")


def scenario_log_hidden_move(desktop):
    """Moves of the main window while the log is hidden place the log where it is next shown."""
    app = Korvane(desktop)
    # Never shown yet: created hidden, then the main window moves.
    app.move(200, 300)
    app.show_log()
    check_docked(desktop, app.main, app.log,
                 "log docked when first shown after a move of the main window")
    # Shown before, hidden with "Hide log", then the main window moves.
    app.hide_log()
    app.move(40, 60)
    app.show_log()
    check_docked(desktop, app.main, app.log,
                 "log docked when shown again after a move of the main window while it was hidden")
    desktop.screenshot("screen")


def scenario_delete_in_hex_fields(desktop):
    """Delete and Ctrl+Delete edit the operand and PC low fields; Shift+Delete cuts nothing."""
    app = Korvane(desktop)
    app.select_instruction(group=0, page=0, entry=1)  # Arithmetic / ADD #imm, Rn
    app.set_operand("7F1")
    desktop.keys("Home", "Delete")  # "F1"
    desktop.keys("End", "Left", "ctrl+Delete")  # "F"
    marker = desktop.put_marker_on_clipboard()
    desktop.keys("shift+Home", "shift+Delete")  # would cut "F"
    app.generate()

    app.select_branch_by_zero()
    app.retype_pc_low("14008")
    desktop.keys("Home", "Delete")  # "4008", repaired to 04008 when Generate takes the focus
    app.generate()

    app.show_log()  # handled after every key above
    check_equal(desktop.read_clipboard(), marker, "clipboard after Shift+Delete in the operand")
    check_equal(app.copy_all(), b"700F\tADD #0x0F, R0\r\nA000\tBRA 0x0600400C\r\n",
                "clipboard after Copy all")


def scenario_pc_low_context_menu_paste(desktop):
    """The PC low field's own context menu pastes into it; opening the menu repairs nothing."""
    app = Korvane(desktop)
    app.select_branch_by_zero()
    app.retype_pc_low("")
    desktop.put_on_clipboard(b"08000")
    before = desktop.open_context_menu(app.main, PC_2)
    desktop.screenshot("context_menu")
    desktop.keys("p")  # &Paste
    wait_for("the context menu to close",
             lambda: (set(desktop.program_windows()) <= before, desktop.program_windows()))
    check_equal(app.generate_and_copy_all(), b"A000\tBRA 0x06008004\r\n",
                "code generated at the address pasted through the context menu")


def scenario_pc_low_other_program(desktop):
    """A half-typed PC low survives a switch to another program and back."""
    app = Korvane(desktop)
    app.select_branch_by_zero()
    app.retype_pc_low("12")
    other = desktop.start_other_program()
    desktop.activate(other)
    desktop.activate(app.main)  # the focus comes back to the PC low field
    desktop.type("345")
    check_equal(app.generate_and_copy_all(), b"A000\tBRA 0x06012348\r\n",
                "code generated at the address typed before and after the switch")


def scenario_log_stays_where_put(desktop):
    """A log window dragged elsewhere stays there when shown again, until the main window moves.
    Minimised and restored, both windows come back where they were."""
    app = Korvane(desktop)
    app.show_log()
    check_docked(desktop, app.main, app.log, "log docked when first shown")
    desktop.move_window(app.log, 150, 700)  # as the window manager moves a dragged window
    put = desktop.frame_rect(app.log)

    def check_where_put(what):
        desktop.wait_for_stable_frame(app.log)
        check_equal(desktop.frame_rect(app.log), put, f"log frame {what}")

    app.hide_log()
    app.show_log()
    check_where_put("after Hide log and Show log")

    desktop.activate(app.log)
    desktop.keys("alt+F4")  # the log's close box, through the window manager
    desktop.wait_for_hidden(LOG_TITLE)
    app.show_log()
    check_where_put("after its close box and Show log")

    main_before = desktop.frame_rect(app.main)
    desktop.run(["xdotool", "windowminimize", "--sync", str(app.main)])
    desktop.activate(app.main)
    desktop.wait_for_stable_frame(app.main)
    check_equal(desktop.frame_rect(app.main), main_before,
                "main window frame after the program was minimised and restored")
    app.log = desktop.wait_for_window(LOG_TITLE)
    check_where_put("after the program was minimised and restored")
    desktop.screenshot("screen")

    app.move(60, 80)
    check_docked(desktop, app.main, app.log, "log docked again after the main window moved")


def scenario_about_box(desktop):
    """The About box stands centred on the screen, wherever the main window is."""
    app = Korvane(desktop)
    desktop.click(app.main, ABOUT_X)
    box = desktop.wait_for_window("Information")
    desktop.wait_for_stable_frame(box)
    frame = desktop.frame_rect(box)
    centred = ((desktop.screen[0] - frame.width) // 2, (desktop.screen[1] - frame.height) // 2)
    desktop.screenshot("screen")
    check(abs(frame.x - centred[0]) <= 1 and abs(frame.y - centred[1]) <= 1,
          f"About box frame {frame}, centred would be at {centred}")
    desktop.keys("Escape")
    desktop.wait_for_hidden("Information")


def scenario_small_screen_placement(desktop):
    """On a screen smaller than the main window, its frame starts at the screen's top left
    corner, caption and system menu on the screen."""
    app = Korvane(desktop, at=None)
    frame = desktop.frame_rect(app.main)
    check(frame.width > desktop.screen[0] and frame.height > desktop.screen[1],
          f"the main window's frame {frame} fits the small screen; the scenario shows nothing")
    check_centred(desktop, app.main)
    desktop.screenshot("screen")


def scenario_placement_settles(desktop):
    """A window manager that puts each window in a place of its own once it is mapped: the program
    places its windows again until the main window stands centred and the log docked."""
    app = Korvane(desktop, at=None)
    check_centred(desktop, app.main)
    app.show_log()
    check_docked(desktop, app.main, app.log, "log docked when first shown")
    desktop.screenshot("screen")


def scenario_log_button_gives_focus_back(desktop):
    """Show log and Hide log leave the keyboard with the main window, on the log button: the
    next key press reaches the button, not the log."""
    app = Korvane(desktop)
    app.show_log()
    desktop.wait_for_active(app.main, "the main window to be active after Show log")
    desktop.keys("space")  # Hide log
    desktop.wait_for_hidden(LOG_TITLE)
    desktop.wait_for_active(app.main, "the main window to be active after Hide log")
    desktop.keys("space")  # Show log
    app.log = desktop.wait_for_window(LOG_TITLE)
    desktop.wait_for_stable_frame(app.log)
    desktop.wait_for_active(app.main, "the main window to be active after Show log by key")
    desktop.keys("space")
    desktop.wait_for_hidden(LOG_TITLE)


def scenario_selection_paste(desktop):
    """The middle button pastes X11's primary selection into the PC low field, never into the
    operand field."""
    app = Korvane(desktop)
    app.select_branch_by_zero()
    desktop.put_on_clipboard(b"08000", "primary")
    desktop.click(app.main, VALDISP_X, button=2)
    app.retype_pc_low("")
    desktop.click(app.main, PC_2, button=2)
    check_equal(app.generate_and_copy_all(), b"A000\tBRA 0x06008004\r\n",
                "code generated after middle clicks on the operand and on the PC low field")


# Openbox rules that move a window to the top left corner whenever it is mapped, whatever place
# the program asked for.
def forced_to_corner(title):
    return (f'<application title="{title}"><position force="yes"><x>0</x><y>0</y></position>'
            '</application>')


# Desktops that differ from the usual one.
DESKTOP_OPTIONS = {
    "small_screen_placement": {"screen": SMALL_SCREEN},
    "placement_settles": {"window_rules": (forced_to_corner("QARN - Korvane*"),
                                           forced_to_corner(LOG_TITLE))},
    "scaled_2": {"screen": HIDPI_SCREEN, "scale": 2},
    "scaled_1_5": {"screen": HIDPI_SCREEN, "scale": 1.5},
}

def scenario_find_instruction(desktop):
    """Find instruction: a GNU line with an absolute branch target, one out of reach, the code
    from the Code field's menu and a row of the log pasted back; then rows of the log shown again
    with a double-click and with Enter. Each shown instruction is generated and logged."""
    app = Korvane(desktop)
    mov = b"E17F\tMOV #0x7F, R1"
    bra = b"A7FF\tBRA 0x06005002"
    app.find("mov #0x7f,r1")
    app.find("bra 0x06005002")

    # Out of reach: Enter leaves the dialog open with the reason, Escape closes it.
    dialog = app.open_find()
    desktop.type("bra 0x07000000")
    desktop.keys("Return")
    desktop.screenshot("out_of_reach", dialog)
    check_equal(desktop.find_windows(FIND_TITLE), [dialog], "the dialog after Enter on a target "
                                                            "out of reach")
    desktop.keys("Escape")
    desktop.wait_for_hidden(FIND_TITLE)

    # The Code field's context menu opens the dialog with the code in it.
    desktop.open_context_menu(app.main, CODEHEX_X)
    desktop.screenshot("context_menu")
    desktop.keys("f")  # &Find instruction...
    dialog = desktop.wait_for_window(FIND_TITLE)
    desktop.wait_for_stable_frame(dialog)
    desktop.screenshot("from_the_code_field", dialog)
    desktop.keys("Return")
    desktop.wait_for_hidden(FIND_TITLE)

    # A row copied from the log and pasted into the dialog.
    app.show_log()
    check_equal(app.copy_selection(), mov, "Copy selection of the first row")
    app.open_find()
    desktop.keys("ctrl+v", "Return")
    desktop.wait_for_hidden(FIND_TITLE)

    # Back from the log: a double-click on the second row, then Enter on the first.
    desktop.double_click(app.log, log_row(1))
    desktop.keys("Up", "Return")
    desktop.screenshot("screen")
    check_equal(app.copy_all(), b"".join(row + b"\r\n" for row in (mov, bra, bra, mov, bra, mov)),
                "clipboard after Copy all")


def scenario_keypad_enter_on_log_row(desktop):
    """The keypad's Enter on a row of the log shows it again as Enter does; X11 sends it with
    the keypad modifier."""
    app = Korvane(desktop)
    mov = b"E17F\tMOV #0x7F, R1"
    bra = b"A7FF\tBRA 0x06005002"
    app.find("mov #0x7f,r1")
    app.find("bra 0x06005002")
    app.show_log()
    desktop.click(app.log, log_row(0))
    desktop.keys("KP_Enter")
    check_equal(app.copy_all(), b"".join(row + b"\r\n" for row in (mov, bra, mov)),
                "clipboard after the keypad's Enter on the first row")


def scenario_modified_keys_in_hex_fields(desktop):
    """Alt, Super and Ctrl+Alt with a hex digit or letter type nothing into the operand and PC
    low fields, though X11 attaches the character to those keys."""
    chords = ("alt+1", "alt+KP_2", "alt+c", "super+3", "ctrl+alt+d")
    app = Korvane(desktop)
    app.select_instruction(group=0, page=0, entry=1)  # Arithmetic / ADD #imm, Rn
    app.set_operand("7")
    desktop.keys("Home", *chords)
    app.generate()

    app.select_branch_by_zero()
    app.retype_pc_low("800")
    desktop.keys("Home", *chords)
    app.generate()

    app.show_log()
    check_equal(app.copy_all(), b"7007\tADD #0x07, R0\r\nA000\tBRA 0x06000804\r\n",
                "clipboard after modified keys in the hex fields")


def drive_on_weston(desktop, log_moves_along, what):
    """What both scenarios on Weston do: a code generated and copied with "Copy all", read from
    the Wayland clipboard; then the user drags the main window by its title bar. Weston places
    every window itself, XWayland's as well: the log window opens where Weston puts it, and when
    the main window moves it stays where it is, or with log_moves_along moves by as much.
    Returns the text copied."""
    app = Korvane(desktop, at=None)
    app.select_instruction(group=1, page=0, entry=4)  # BRA disp x 2, PC
    app.set_operand("7FF")
    app.generate()
    app.show_log()
    desktop.screenshot("screen")
    expected = b"A7FF\tBRA 0x06005002\r\n"
    check_equal(app.copy_all(), expected, "Wayland clipboard after Copy all")

    main = desktop.client_rect(app.main)
    log = desktop.client_rect(app.log)
    dx, dy = 150, 100
    desktop.drag_title_bar(app.main, dx, dy)
    wait_for_value("the main window to follow the drag", lambda: desktop.client_rect(app.main),
                   Rect(main.x + dx, main.y + dy, main.width, main.height))
    time.sleep(STAYS_PUT)
    if log_moves_along:
        log = Rect(log.x + dx, log.y + dy, log.width, log.height)
    check_equal(desktop.client_rect(app.log), log, f"log window after the main window was "
                                                    f"dragged ({what})")
    desktop.screenshot("dragged")
    return expected


def scenario_wayland_through_xwayland(desktop):
    """Started plainly on a Wayland session where XWayland runs, the program runs through it:
    its windows are X windows, none is a native one, and "Copy all" reaches the X clipboard as
    well as the Wayland one. Weston keeps the log window, which belongs to the main window, at
    its place beside it: it moves along with the main window."""
    expected = drive_on_weston(desktop, log_moves_along=True, what="moved along with it")
    native = [view for view in desktop.views()
              if view.role == "xdg_toplevel" and view.title in (MAIN_TITLE, LOG_TITLE)]
    check_equal(native, [], "native Wayland windows of the program")
    check_equal(desktop.read_x_clipboard(), expected, "X clipboard after Copy all")


def scenario_wayland_native(desktop):
    """Started with QT_QPA_PLATFORM=wayland, the program runs as a native Wayland client, though
    XWayland is there too: it shows no X window, generates, and "Copy all" reaches the Wayland
    clipboard. The log window stays where it is when the main window moves."""
    drive_on_weston(desktop, log_moves_along=False, what="left where it was")
    out = desktop.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                      check_status=False, env=desktop.x_env())
    check_equal(out.split(), [], "X windows on XWayland's display")


# Scenarios on Weston, and whether the program is started there as a native Wayland client.
WESTON_SCENARIOS = {
    "wayland_through_xwayland": False,
    "wayland_native": True,
}

SCENARIOS = {
    "copy_all": scenario_copy_all,
    "copy_all_without_tahoma": scenario_copy_all_without_tahoma,
    # The same with the program as the Debian package installs it.
    "installed_copy_all": scenario_copy_all,
    "copy_selection": scenario_copy_selection,
    "settings_restart": scenario_settings_restart,
    "settings_hostile_folder": scenario_settings_hostile_folder,
    "start_placement": scenario_start_placement,
    "log_follows_move": scenario_log_follows_move,
    "log_hidden_move": scenario_log_hidden_move,
    "delete_in_hex_fields": scenario_delete_in_hex_fields,
    "pc_low_context_menu_paste": scenario_pc_low_context_menu_paste,
    "pc_low_other_program": scenario_pc_low_other_program,
    "log_stays_where_put": scenario_log_stays_where_put,
    "about_box": scenario_about_box,
    "small_screen_placement": scenario_small_screen_placement,
    "placement_settles": scenario_placement_settles,
    "log_button_gives_focus_back": scenario_log_button_gives_focus_back,
    "selection_paste": scenario_selection_paste,
    "find_instruction": scenario_find_instruction,
    "keypad_enter_on_log_row": scenario_keypad_enter_on_log_row,
    "modified_keys_in_hex_fields": scenario_modified_keys_in_hex_fields,
    "scaled_2": scenario_scaled,
    "scaled_1_5": scenario_scaled,
    "wayland_through_xwayland": scenario_wayland_through_xwayland,
    "wayland_native": scenario_wayland_native,
}


def missing_tools(scenario):
    tools = TOOLS + (WAYLAND_TOOLS if scenario in WESTON_SCENARIOS else [])
    return [(tool, package) for tool, package in tools if shutil.which(tool) is None]


def _stop(signum, _frame):
    raise SystemExit(f"stopped by signal {signum}")


def main(argv):
    if len(argv) != 5 or argv[1] not in SCENARIOS:
        print(f"usage: {argv[0]} {{{','.join(SCENARIOS)}}} <program> <artefact dir> <work dir>",
              file=sys.stderr)
        return 2
    scenario, program, artefacts, workdir = argv[1:]

    missing = missing_tools(scenario)
    if missing:
        for tool, package in missing:
            print(f"missing tool: {tool} (Debian package {package})", file=sys.stderr)
        if os.environ.get("CI"):
            print("CI is set: the end-to-end tests must run there, failing", file=sys.stderr)
            return 1
        return SKIP

    for stale in glob.glob(os.path.join(artefacts, f"e2e_{scenario}_*.png")):
        os.remove(stale)
    # A test runner stops a scenario with a signal: clean up as after a failure.
    for signum in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(signum, _stop)

    if scenario in WESTON_SCENARIOS:
        desktop = WestonDesktop(program, os.path.join(workdir, scenario), artefacts, scenario,
                                native=WESTON_SCENARIOS[scenario])
    else:
        desktop = Desktop(program, os.path.join(workdir, scenario), artefacts, scenario,
                          **DESKTOP_OPTIONS.get(scenario, {}))
    started = time.monotonic()
    try:
        desktop.start()
        SCENARIOS[scenario](desktop)
        desktop.check_no_sanitizer_reports()
    except Exception as error:  # report every fault as a failure with its context
        if not isinstance(error, Failure):
            traceback.print_exc()
        print(f"FAILED {scenario}: {error}", file=sys.stderr)
        try:
            print(f"screenshot: {desktop.screenshot('failure')}", file=sys.stderr)
        except Exception:
            pass
        output = desktop.app_output()
        if output:
            print(f"program output:\n{output}", file=sys.stderr)
        return 1
    finally:
        desktop.close()
    print(f"passed {scenario} in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
