"""The program on a Wayland session, through XWayland and as a native Wayland client."""

import time

from harness.checks import Rect, check, check_equal, wait_for_value
from harness.korvane import LOG_TITLE, Korvane, main_title

# How long the log must stay where it is after the main window moved: longer than the program
# goes on placing its windows after a move.
STAYS_PUT = 4.0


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
    titles = (main_title(desktop.version), LOG_TITLE)
    native = [view for view in desktop.views()
              if view.role == "xdg_toplevel" and view.title in titles]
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
