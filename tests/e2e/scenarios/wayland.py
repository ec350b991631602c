"""The program on a Wayland session, through XWayland and as a native Wayland client."""

import time

from harness.checks import Rect, check, check_equal, wait_for, wait_for_value
from harness.korvane import LOG_TITLE, Korvane, main_title

# How long the log must stay where it is after the main window moved: longer than the program
# goes on placing its windows after a move.
STAYS_PUT = 4.0


def drive_on_weston(desktop, what, app=None):
    """What both scenarios on Weston do: a code generated and copied with "Copy all", read from
    the Wayland clipboard; then the user drags the main window by its title bar, and the log
    window stays where it is (Weston tells no program of the moves it makes). Returns the text
    copied."""
    if app is None:
        app = Korvane(desktop, at=None)
    app.select_instruction(group=1, page=0, entry=4)  # BRA disp x 2, PC
    app.set_operand("7FF")
    app.generate()
    if app.log is None:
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
    check_equal(desktop.client_rect(app.log), log, f"log window after the main window was "
                                                    f"dragged ({what})")
    desktop.screenshot("dragged")
    return expected


def overlap(first, second):
    """Whether two rectangles share any pixel."""
    return (first.x < second.right and second.x < first.right and
            first.y < second.bottom and second.y < first.bottom)


def scenario_wayland_through_xwayland(desktop):
    """Started plainly on a Wayland session where XWayland runs, the program runs through it:
    its windows are X windows, none is a native one, and "Copy all" reaches the X clipboard as
    well as the Wayland one. The main window opens centred; "Show log" opens the log beside it,
    right of it and clear of it, and the main window keeps the keyboard. Weston tells X11
    programs nothing of the moves it makes: when the main window is dragged, the log stays
    where it is."""
    app = Korvane(desktop, at=None)
    main = desktop.client_rect(app.main)
    centre_x, centre_y = main.x + main.width // 2, main.y + main.height // 2
    check(abs(centre_x - desktop.screen[0] // 2) <= 40 and
          abs(centre_y - desktop.screen[1] // 2) <= 40,
          f"the main window {main} centred on the {desktop.screen} screen")
    app.show_log()
    log = desktop.client_rect(app.log)
    check(not overlap(log, main) and log.x >= main.right,
          f"the log {log} right of the main window {main}, and clear of it")
    check(abs(log.bottom - main.bottom) <= 40,
          f"the log's bottom edge {log.bottom} near the main window's {main.bottom}")
    active = desktop.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], env=desktop.x_env())
    check(f"{app.main:#x}" in active, f"the main window ({app.main:#x}) active after Show log: "
                                      f"{active.strip()}")
    expected = drive_on_weston(desktop, what="through XWayland", app=app)
    titles = (main_title(desktop.version), LOG_TITLE)
    native = [view for view in desktop.views()
              if view.role == "xdg_toplevel" and view.title in titles]
    check_equal(native, [], "native Wayland windows of the program")
    check_equal(desktop.read_x_clipboard(), expected, "X clipboard after Copy all")


def scenario_wayland_native(desktop):
    """Started with QT_QPA_PLATFORM=wayland, the program runs as a native Wayland client, though
    XWayland is there too: it shows no X window, generates, and "Copy all" reaches the Wayland
    clipboard. The log window stays where it is when the main window moves."""
    drive_on_weston(desktop, what="native")
    out = desktop.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                      check_status=False, env=desktop.x_env())
    check_equal(out.split(), [], "X windows on XWayland's display")


# Qt's own title bar on Wayland: its maximise box, right of the middle of the three boxes, in
# the window's own pixels from the top left of its client area (the bar is 30 pixels high, the
# boxes 18 wide with 5 between them and 8 to the frame's right edge of 3).
def maximise_box(client):
    return client.width - 37, -15


def size_of(rect):
    return rect.width, rect.height


def scenario_wayland_native_title_bar(desktop):
    """As a native Wayland client, what Qt's title bar offers leaves both windows as they are:
    the maximise box, a double-click and a right-click on the title of each keep its size, and
    the program runs on. With the log shown, keys typed after a click into the main window reach
    it (Weston gives the keyboard to a window's last child when the window is clicked: the log
    is no child of the main window there)."""
    app = Korvane(desktop, at=None)
    app.select_instruction(group=1, page=0, entry=4)  # BRA disp x 2, PC
    app.show_log()
    for window, name in ((app.main, "main window"), (app.log, "log window")):
        before = desktop.client_rect(window)
        desktop.click(window, maximise_box(before))
        time.sleep(STAYS_PUT)
        check(desktop.app.poll() is None,
              f"the program ended after the maximise box of the {name}:\n"
              f"{desktop.app_output()}")
        check_equal(size_of(desktop.client_rect(window)), size_of(before),
                    f"size of the {name} after its maximise box")
        desktop.double_click(window, (before.width // 2, -15))
        time.sleep(STAYS_PUT)
        check(desktop.app.poll() is None,
              f"the program ended after a double-click on the title of the {name}")
        check_equal(size_of(desktop.client_rect(window)), size_of(before),
                    f"size of the {name} after a double-click on its title")
        desktop.click(window, (before.width // 2, -15), button=3)  # the window menu
        desktop.keys("Escape")
        check(desktop.app.poll() is None,
              f"the program ended after a right-click on the title of the {name}")
    desktop.screenshot("after_title_bar")
    app.set_operand("7FF")  # a click into the operand field, and keys
    app.generate()
    check_equal(app.copy_all(), b"A7FF\tBRA 0x06005002\r\n",
                "Wayland clipboard after keys typed into the main window with the log shown")


# The command line field of "Result", in the main window's client coordinates: the panel at
# (392, 495) and the field at (9, 30) in it, 149 x 21.
STRING_X = (475, 535)


def scenario_wayland_native_log_shown_again(desktop):
    """As a native Wayland client, the log shown, hidden and shown again is still no child of
    the main window (Qt makes it one again when it shows it, and Weston gives the keyboard to a
    window's last child whenever the window is clicked): keys typed after a click into the main
    window reach the main window, not the log."""
    app = Korvane(desktop, at=None)
    app.select_instruction(group=1, page=0, entry=4)  # BRA disp x 2, PC
    app.show_log()
    app.hide_log()
    app.toggle_log()
    wait_for("the log shown again", lambda: (bool(desktop.find_windows(LOG_TITLE)),
                                             desktop.find_windows(LOG_TITLE)))
    time.sleep(1)  # Weston maps it and gives it the keyboard
    app.set_operand("7FF")  # a click into the operand field, and keys
    app.generate()
    desktop.screenshot("shown_again")
    copied = desktop.clipboard_after(lambda: (desktop.click(app.main, STRING_X),
                                              desktop.keys("ctrl+a", "ctrl+c")))
    check_equal(copied, b"BRA 0x06005002",
                "the command line copied with keys typed into the main window, the log shown "
                "again")
