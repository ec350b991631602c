"""A private Xvfb server with openbox: the usual desktop the scenarios run the program on, and
everything to drive it, with xdotool, xclip, xwininfo, xprop and ImageMagick's import."""

import ctypes
import glob
import math
import os
import random
import re
import select
import shutil
import signal
import subprocess
import time

from .checks import START_TIMEOUT, STEP_TIMEOUT, Failure, Rect, check, wait_for, wait_for_value

# Tool, then the Debian package that brings it.
X11_TOOLS = [
    ("Xvfb", "xvfb"),
    ("openbox", "openbox"),
    ("xdotool", "xdotool"),
    ("xclip", "xclip"),
    ("xwininfo", "x11-utils"),
    ("xprop", "x11-utils"),
    ("xmessage", "x11-utils"),
    ("import", "imagemagick"),
]

OPENBOX_CONFIG = "/etc/xdg/openbox/rc.xml"
FONTS_WITHOUT_TAHOMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                                    os.pardir, "fonts", "without-tahoma.conf")

SCREEN = (1280, 1024)
DESKTOP_ATTEMPTS = 3
WM_PROBE_TIMEOUT = 15  # seconds for openbox to manage its probe window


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


class X11Desktop:
    """One private X server with openbox, the program on it, and everything to drive both."""

    TOOLS = X11_TOOLS

    def __init__(self, program, version, workdir, artefacts, scenario, screen=SCREEN,
                 window_rules=(), scale=1):
        """version is the program's, as the build gives it (1.2.3); screen is the size of the X
        screen; window_rules are openbox <application> rules (XML text) for a window manager
        that places some windows its own way; scale is the program's QT_SCALE_FACTOR, by which
        positions given in the program's own pixels are multiplied to give the screen's."""
        self.program = program
        self.version = version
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

    def start_app(self, main_title):
        """Starts the program and returns its main window, titled main_title, once it has
        settled."""
        log_name = f"korvane-{len(self.processes):02d}.log"
        self.app = self.spawn([self.program], log_name, env=self.program_env())
        try:
            main = self.wait_for_window(main_title, START_TIMEOUT)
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
