"""The program's windows as the user sees them: their titles, where their controls stand, the
colours of the background, and the Korvane driver that works them through a desktop."""

import math
import subprocess
import time
from fractions import Fraction

from .checks import Failure, check_equal, wait_for_value

LOG_TITLE = "Log"
FIND_TITLE = "Find instruction"

# Closing takes well under a second; a close still running after this long hangs (a save that
# waits on a lock waited 30 seconds or forever).
CLOSE_TIMEOUT = 15.0
CLOSE_RESEND = 4.0  # seconds after which Alt+F4 is sent again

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


def main_title(version):
    """The main window's title for the program's version: major and minor shown."""
    return "QARN - Korvane (v{})".format(".".join(version.split(".")[:2]))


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


class Korvane:
    """The program's two windows as the user sees them."""

    def __init__(self, desktop, at=PARKING):
        """Starts the program; at is where its main window is moved first, None to leave it."""
        self.desktop = desktop
        self.main = desktop.start_app(main_title(desktop.version))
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

    def close_log(self):
        """Closes the log window through the window manager (Alt+F4 on the log) and waits until
        it is hidden. As for the main window (close_main_window), a press that goes missing
        under load is sent again, but only while the log is still shown and active, so that a
        second press never reaches the main window."""
        d = self.desktop
        d.activate(self.log)
        deadline = time.monotonic() + CLOSE_TIMEOUT
        while True:
            d.keys("alt+F4")
            resend = min(deadline, time.monotonic() + CLOSE_RESEND)
            while time.monotonic() < resend and d.find_windows(LOG_TITLE):
                time.sleep(0.05)
            if not d.find_windows(LOG_TITLE):
                return
            if time.monotonic() >= deadline:
                raise Failure(f"the log did not hide within {CLOSE_TIMEOUT:.0f} s after Alt+F4")
            if d.active_window() != self.log:
                raise Failure("the log is still shown but no longer active after Alt+F4")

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
