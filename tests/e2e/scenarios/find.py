"""The Find instruction dialog, opened from the keyboard, the Code field's menu and the log."""

from harness.checks import check_equal
from harness.korvane import CODEHEX_X, FIND_TITLE, Korvane, log_row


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


def scenario_find_by_the_start_of_a_name(desktop):
    """The start of an instruction's name lists its forms under the line of Find instruction:
    the arrow keys and Enter pick one, whose syntax the line then holds; completed, it is shown
    and generated as any line."""
    app = Korvane(desktop)
    app.open_find()
    desktop.type("shl")
    desktop.keys("Down", "Down", "Return")  # SHLR Rn, the second form
    desktop.keys("End", "BackSpace", "BackSpace")
    desktop.type("r3")
    desktop.keys("Return")
    desktop.wait_for_hidden(FIND_TITLE)
    app.show_log()
    check_equal(app.copy_all(), b"4301\tSHLR R3\r\n", "clipboard after Copy all")
