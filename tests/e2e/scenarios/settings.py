"""The settings file: what survives a restart, and what stands in the config folder."""

import os
import shutil
import stat

from harness.checks import Failure, check_equal
from harness.korvane import UPDOWN1_LOWER, UPDOWN1_RAISE, Korvane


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
