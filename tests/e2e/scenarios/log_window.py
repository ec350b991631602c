"""The log window's copy buttons: what "Copy all" and "Copy selection" put on the clipboard; the
boxes of its title bar."""

import re

from harness.checks import check_equal, wait_for
from harness.korvane import Korvane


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


def allowed_actions(desktop, window):
    """What the window manager lets the user do with the window, as it tells pagers and as it
    draws the boxes of the window's title bar: MINIMIZE, CLOSE, MOVE..."""
    out = desktop.run(["xprop", "-id", str(window), "_NET_WM_ALLOWED_ACTIONS"],
                      check_status=False, env=desktop.x_env())
    return {name[len("_NET_WM_ACTION_"):] for name in re.findall(r"_NET_WM_ACTION_\w+", out)}


def scenario_log_title_bar_boxes(desktop):
    """Under openbox the log window offers a close box only: no minimise box, which would hide
    the log together with the main window (its owner) and leave nothing to click to bring them
    back, and no maximise box. The main window keeps its minimise box."""
    app = Korvane(desktop)
    boxes = {"CLOSE", "MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT"}
    for showing in ("first", "again"):
        if showing == "again":
            app.hide_log()
        app.show_log()
        wait_for("openbox to tell what the log window allows",
                 lambda: ("CLOSE" in allowed_actions(desktop, app.log),
                          allowed_actions(desktop, app.log)))
        check_equal(sorted(allowed_actions(desktop, app.log) & boxes), ["CLOSE"],
                    f"what the log window's title bar offers, shown {showing}")
    desktop.screenshot("screen")
    check_equal(sorted(allowed_actions(desktop, app.main) & boxes), ["CLOSE", "MINIMIZE"],
                "what the main window's title bar offers")
