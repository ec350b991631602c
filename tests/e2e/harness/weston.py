"""Weston with XWayland, nested in a private Xvfb server: the desktop of the scenarios that run
the program on a Wayland session."""

import os
import re
import subprocess

from .checks import START_TIMEOUT, STEP_TIMEOUT, Failure, Rect, check, wait_for, wait_for_value
from .x11 import X11Desktop

# What the scenarios on a Wayland session need besides the X11 desktop's tools.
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


class WestonDesktop(X11Desktop):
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

    TOOLS = X11Desktop.TOOLS + WAYLAND_TOOLS

    # The strip of Xvfb's screen right of Weston's output, where the pointer goes between places.
    OUTSIDE = 8

    def __init__(self, program, version, workdir, artefacts, scenario, native=False):
        super().__init__(program, version, workdir, artefacts, scenario)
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
            # Surface IDs are each client's own: the panel's may be the program's too.
            found = [view for view in self.views() if view.surface == window and
                     self.app is not None and view.pid == self.app.pid]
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
