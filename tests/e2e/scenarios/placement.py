"""Where the windows stand: the main window at start and on small or scaled screens, the log
window docked beside it and following it, the About box."""

from harness.checks import SETTLE_TIMEOUT, Failure, check, check_equal, wait_for
from harness.korvane import ABOUT_X, LOG_TITLE, Korvane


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

    app.close_log()  # the log's close box, through the window manager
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


# Openbox rules that move a window to the top left corner whenever it is mapped, whatever place
# the program asked for.
def forced_to_corner(title):
    return (f'<application title="{title}"><position force="yes"><x>0</x><y>0</y></position>'
            '</application>')
