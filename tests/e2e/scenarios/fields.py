"""Keys, clicks and pastes in the main window's fields, and where the keyboard focus goes."""

from harness.checks import check_equal, wait_for
from harness.korvane import LOG_TITLE, PC_2, VALDISP_X, Korvane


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
