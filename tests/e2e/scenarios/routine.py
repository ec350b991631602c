"""The routine window on a real desktop, driven with real keys (XTEST): opened with Ctrl+R, a
routine typed with a mistake, the problem found on its line and fixed, the listing read, codes
copied and compared with what korvane-cli makes of the saved file, a generated line inserted
from the main window, the file saved and opened again in a new run, and a ROM image patched
through the dialog, byte for byte as korvane-cli patches it."""

import json
import os
import re
import subprocess
import time

from harness.checks import Failure, check, check_equal, wait_for
from harness.korvane import Korvane
from harness.weston import WestonDesktop

from .accessibility import (BUS_LAUNCHER, CONTAINERS, SYSTEM_PYTHON, children, read_tree,
                            start_accessibility_bus)

EVENTS_READER = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                             "harness", "atspi_name_events.py")

# The main window's "Command line" field: "Result" (392, 495) + (9, 30), 149 x 21, on the
# background panel at (-1, -1).
STRING_X = (474, 534)

# The README's first patch and its stand-in image.
HOOK = """! Count the calls the game makes from 0x06004010 to its routine at 0x06004800.
        .expect 0x06004010, "B3F6 0009"  ! bsr 0x6004800; nop
        .at     0x06004010
        bsr     count_calls     ! the call comes to us now
        nop
        .at     0x06004F00      ! free space near the end
count_calls:
        mov.l   #0x0607F000,r1  ! our counter (a pool)
        mov.l   @r1,r0
        add     #1,r0
        bra     0x06004800      ! on to the game's routine
        mov.l   r0,@r1          ! in the delay slot
"""


def game_image():
    image = bytearray(4096)
    image[16:20] = b"\xb3\xf6\x00\x09"
    return bytes(image)


def cli_program(desktop):
    """korvane-cli of the same build as the program."""
    cli = os.path.join(os.path.dirname(os.path.dirname(desktop.program)), "cli", "korvane-cli")
    check(os.path.exists(cli), f"no korvane-cli beside the program at {cli}")
    return cli


def run_cli(desktop, *arguments):
    result = subprocess.run([cli_program(desktop), *arguments], capture_output=True,
                            cwd=desktop.workdir, timeout=60)
    return result.returncode, result.stdout, result.stderr


def private_state(desktop):
    """The program's recent files and journals go to a folder of the scenario's own."""
    state = os.path.join(desktop.workdir, "state")
    os.makedirs(state, exist_ok=True)
    desktop.env["XDG_STATE_HOME"] = state
    if getattr(desktop, "xwayland_env", None) is not None:
        desktop.xwayland_env["XDG_STATE_HOME"] = state


def routine_titles(desktop):
    """The titles of the routine windows shown: ("hook.s - Routine - assembles cleanly", id)."""
    if getattr(desktop, "native", False):
        return [(view.title, view.surface) for view in desktop.views()
                if view.role == "xdg_toplevel" and view.title and " - Routine" in view.title and
                desktop.app is not None and view.pid == desktop.app.pid]
    out = desktop.run(["xdotool", "search", "--onlyvisible", "--name", " - Routine"],
                      check_status=False, env=desktop.x_env())
    found = []
    for window in out.split():
        title = desktop.run(["xdotool", "getwindowname", window], check_status=False,
                            env=desktop.x_env()).strip()
        found.append((title, int(window)))
    return found


def wait_for_routine(desktop, title):
    """Waits until the routine window's title is title (a regular expression, in full)."""
    def probe():
        titles = routine_titles(desktop)
        matching = [window for shown, window in titles if re.fullmatch(title, shown)]
        return len(matching) == 1, matching[0] if len(matching) == 1 else titles

    return wait_for(f"the routine window titled {title!r}", probe)


def open_routine(app):
    """Ctrl+R in the main window: the routine window, once it shows, with the focus in it."""
    desktop = app.desktop
    desktop.activate(app.main)
    desktop.keys("ctrl+r")
    window = wait_for_routine(desktop, r".* - Routine( - .*)?")
    desktop.wait_for_stable_frame(window)
    if not isinstance(desktop, WestonDesktop):  # Weston's windows are no X windows to ask about
        desktop.wait_for_active(window, "the routine window after Ctrl+R")
    return window


def answer_file_dialog(desktop, title, path):
    """Types a path into the file dialog titled title, and Enter."""
    dialog = desktop.wait_for_window(title)
    desktop.wait_for_active(dialog, f"the dialog {title!r}")
    desktop.keys("ctrl+a")
    desktop.type(path)
    desktop.keys("Return")
    desktop.wait_for_hidden(title)


def type_lines(desktop, text):
    """Types text with a Return key for each line end (xdotool types "\n" as a line feed key,
    which is no Return)."""
    for index, line in enumerate(text.split("\n")):
        if index > 0:
            desktop.keys("Return")
        if line:
            desktop.type(line)


def copy_with(desktop, *keys):
    return desktop.clipboard_after(lambda: desktop.keys(*keys))


def scenario_routine_problem_and_codes(desktop):
    """Ctrl+R; a routine typed with a branch in a delay slot: the title counts the problem, and
    Enter on it in the problems list goes to its line. Fixed, the listing shows the line's code
    and its delay slot; the Action Replay codes on the clipboard are those korvane-cli asm
    --format ar gives for the file saved."""
    private_state(desktop)
    app = Korvane(desktop)
    routine = open_routine(app)
    wait_for_routine(desktop, r"untitled\.s - Routine - assembles cleanly")
    type_lines(desktop, "loop:\tbra loop\n\tbt loop\n")
    wait_for_routine(desktop, r"untitled\.s\* - Routine - 1 problem")
    desktop.screenshot("problem", routine)

    # The problems list is two steps on from the editor: the listing, then it.
    desktop.keys("ctrl+Tab", "Tab", "Home", "Return")
    check_equal(copy_with(desktop, "Home", "shift+End", "ctrl+c"), b"\tbt loop",
                "the line Enter on the problem went to")
    desktop.type("\tnop")
    wait_for_routine(desktop, r"untitled\.s\* - Routine - assembles cleanly")

    # The listing beside it, row for row: its current row is the editor's line.
    desktop.keys("ctrl+Tab")
    check_equal(copy_with(desktop, "ctrl+c"), b"06004002  0009  ! in the delay slot of bra",
                "the listing's row beside the fixed line")
    check_equal(copy_with(desktop, "Up", "ctrl+c"), b"06004000  AFFE",
                "the listing's row beside the first line")
    desktop.screenshot("listing", routine)

    codes = copy_with(desktop, "ctrl+shift+r")
    path = os.path.join(desktop.workdir, "loop.s")
    desktop.keys("ctrl+s")
    answer_file_dialog(desktop, "Save routine as", path)
    wait_for_routine(desktop, r"loop\.s - Routine - assembles cleanly")
    with open(path, "rb") as saved:
        check_equal(saved.read(), b"! korvane: origin 0x06004000\nloop:\tbra loop\n\tnop\n",
                    "the file saved")
    status, out, err = run_cli(desktop, "asm", "--origin", "0x06004000", "--format", "ar",
                               "loop.s")
    check_equal((status, err), (0, b""), "korvane-cli asm --format ar of the saved file")
    check_equal(codes, out, "Action Replay codes on the clipboard")
    check_equal(copy_with(desktop, "ctrl+shift+r"), out, "the codes copied after the save")


def scenario_routine_insert_and_reopen(desktop):
    """A code generated in the main window goes into the routine from the command line's menu,
    and again with Ctrl+I in the routine window; the routine is saved, and in the next run the
    window opens where it was and Ctrl+O opens the file again as it was saved."""
    private_state(desktop)
    app = Korvane(desktop)
    app.select_instruction(group=1, page=0, entry=4)  # BRA disp x 2, PC
    app.set_operand("7FF")
    app.generate()
    desktop.open_context_menu(app.main, STRING_X)
    desktop.keys("i")  # "Insert into routine"
    routine = wait_for_routine(desktop, r"untitled\.s\* - Routine - assembles cleanly")
    desktop.wait_for_stable_frame(routine)
    desktop.wait_for_active(routine, "the routine window after Insert into routine")
    type_lines(desktop, "\tnop\n")  # the slot of the branch; the cursor stood on the next line
    desktop.activate(app.main)
    app.select_instruction(group=6, page=2, entry=0)
    app.generate()
    desktop.activate(routine)
    desktop.keys("ctrl+i")
    path = os.path.join(desktop.workdir, "inserted.s")
    desktop.keys("ctrl+s")
    answer_file_dialog(desktop, "Save routine as", path)
    wait_for_routine(desktop, r"inserted\.s - Routine - .*")
    with open(path, "rb") as saved:
        text = saved.read()
    lines = text.split(b"\n")
    check_equal(lines[:3], [b"! korvane: origin 0x06004000", b"\tBRA 0x06005002", b"\tnop"],
                "the first lines of the file saved")
    check(len(lines) == 5 and lines[3].startswith(b"\t") and lines[4] == b"",
          f"the line Ctrl+I inserted: {text!r}")

    desktop.move_window(routine, 300, 200)
    place = desktop.client_rect(routine)
    desktop.screenshot("inserted", routine)
    app.close_main_window()

    app = Korvane(desktop)
    routine = open_routine(app)
    check_equal(desktop.client_rect(routine), place, "the routine window's place in the next run")
    desktop.keys("ctrl+o")
    answer_file_dialog(desktop, "Open routine", path)
    wait_for_routine(desktop, r"inserted\.s - Routine - .*")
    check_equal(copy_with(desktop, "ctrl+a", "ctrl+c"), text, "the routine opened again")


def scenario_routine_patch_rom(desktop):
    """hook.s opened with Ctrl+O and put into a stand-in image through "Patch ROM image...",
    reached from the keyboard: the image afterwards holds what korvane-cli patch makes of a copy,
    and the original is kept beside it."""
    private_state(desktop)
    hook = os.path.join(desktop.workdir, "hook.s")
    image = os.path.join(desktop.workdir, "game.bin")
    for name, content in (("hook.s", HOOK.encode()), ("game.bin", game_image()),
                          ("cli.bin", game_image())):
        with open(os.path.join(desktop.workdir, name), "wb") as out:
            out.write(content)
    app = Korvane(desktop)
    routine = open_routine(app)
    desktop.keys("ctrl+o")
    answer_file_dialog(desktop, "Open routine", hook)
    wait_for_routine(desktop, r"hook\.s - Routine - assembles cleanly")

    desktop.keys("alt+s", "p")  # Send, Patch ROM image...
    dialog = desktop.wait_for_window("Patch ROM image")
    desktop.wait_for_active(dialog, "the Patch ROM image dialog")
    desktop.type(image)
    desktop.keys("Tab", "Tab", "ctrl+a")
    desktop.type("06004000")
    time.sleep(1)  # the preview follows the fields after a pause
    desktop.screenshot("patch_dialog", dialog)
    desktop.keys("Return")
    desktop.wait_for_hidden("Patch ROM image")

    status, _, err = run_cli(desktop, "patch", "cli.bin", "--base", "0x06004000", "--origin",
                             "0x06004000", "hook.s")
    check_equal((status, err), (0, b""), "korvane-cli patch of the copy")
    with open(image, "rb") as patched, open(os.path.join(desktop.workdir, "cli.bin"), "rb") as cli:
        patched_bytes = patched.read()
        check_equal(patched_bytes, cli.read(), "the image patched through the dialog")
    check(patched_bytes != game_image(), "the image is patched")
    with open(image + ".orig", "rb") as backup:
        check_equal(backup.read(), game_image(), "the backup of the image")
    desktop.screenshot("patched", routine)


def scenario_routine_on_weston(desktop):
    """On Weston (natively or through XWayland, as the desktop says): Ctrl+R, a routine typed,
    and its Action Replay codes on the Wayland clipboard, as korvane-cli gives them."""
    private_state(desktop)
    app = Korvane(desktop, at=None)
    open_routine(app)
    wait_for_routine(desktop, r"untitled\.s - Routine - assembles cleanly")
    source = "\tmov.l #0x06080000,r4\n\tjsr @r4\n\tnop\n"
    type_lines(desktop, source)
    routine = wait_for_routine(desktop, r"untitled\.s\* - Routine - assembles cleanly")
    # wl-copy takes the keyboard to own the clipboard: the window takes it back, clicked, and
    # then copies.
    codes = desktop.clipboard_after(
        lambda: (desktop.activate(routine), desktop.keys("ctrl+shift+r")))
    with open(os.path.join(desktop.workdir, "typed.s"), "w", encoding="utf-8") as out:
        out.write(source)
    status, out, _ = run_cli(desktop, "asm", "--origin", "0x06004000", "--format", "ar",
                             "typed.s")
    check_equal(status, 0, "korvane-cli asm of the typed routine")
    check_equal(codes, out, "Action Replay codes on the Wayland clipboard")
    desktop.screenshot("screen")


def scenario_routine_scaled(desktop):
    """At a scale factor: the routine window opens, its listing follows a routine typed, and its
    codes reach the clipboard; its picture is kept for a person to look at."""
    private_state(desktop)
    app = Korvane(desktop)
    routine = open_routine(app)
    type_lines(desktop, "start:\tmov #1,r0\n\tbra start\n\tadd #1,r0\n")
    wait_for_routine(desktop, r"untitled\.s\* - Routine - assembles cleanly")
    check_equal(copy_with(desktop, "ctrl+shift+r"),
                b"16004000 E001\n16004002 AFFD\n16004004 7001\n", "Action Replay codes")
    desktop.keys("ctrl+Tab", "Home")
    check_equal(copy_with(desktop, "ctrl+c"), b"06004000  E001", "the listing's first row")
    desktop.screenshot("routine", routine)


def routine_subtree(tree):
    """The nodes of the routine window in the accessible tree, from its frame on."""
    for index, node in enumerate(tree):
        if node["role"] == "frame" and " - Routine" in node["name"]:
            nodes = [node]
            for below in tree[index + 1:]:
                if below["depth"] <= node["depth"]:
                    break
                nodes.append(below)
            return nodes
    raise Failure("no routine window in the accessible tree")


def scenario_routine_screen_reader(desktop):
    """The routine window over AT-SPI, as Orca reads it: the editor, the listing with a named
    item a row, the problems list and the origin field by their names, a name on every control
    a user reaches; and the problems list tells of a change as it happens."""
    for tool in (SYSTEM_PYTHON, BUS_LAUNCHER):
        if not os.path.exists(tool):
            raise Failure(f"{tool} is missing (packages python3-pyatspi, at-spi2-core)")
    start_accessibility_bus(desktop)
    private_state(desktop)
    app = Korvane(desktop)
    open_routine(app)
    type_lines(desktop, "\tmovv r1\n")
    wait_for_routine(desktop, r"untitled\.s\* - Routine - 1 problem")

    read = {}

    def problems_read():
        read["tree"] = routine_subtree(read_tree(desktop))
        lists = [node for node in read["tree"] if node["role"] == "list" and
                 node["name"] == "Problems"]
        return bool(lists) and lists[0]["description"].startswith("1 problem."), lists

    wait_for("the problems list to be read", problems_read)
    tree = read["tree"]
    with open(os.path.join(desktop.artefacts, "e2e_routine_screen_reader_tree.txt"), "w",
              encoding="utf-8") as dump:
        for node in tree:
            dump.write(f"{'  ' * node['depth']}{node['role']} | {node['name']} | "
                       f"{node['description']} | {' '.join(node['states'])}\n")

    def one(role, name):
        found = [index for index, node in enumerate(tree)
                 if node["role"] == role and node["name"] == name]
        check(len(found) == 1, f"one {role} named {name!r} in the routine window, found "
                               f"{len(found)}")
        return found[0]

    one("text", "Routine source")
    one("text", "Origin")
    problems = tree[one("list", "Problems")]
    check_equal(problems["description"],
                "1 problem. untitled.s:1: unknown instruction 'movv'", "the problems' description")
    rows = [node["name"] for node in children(tree, one("list", "Listing"))]
    check_equal(rows[:2], ["Line 1: 06004000  unknown instruction 'movv'", "Line 2: no code"],
                "the listing's first rows")
    unnamed = [node for node in tree if "focusable" in node["states"] and
               node["role"] not in CONTAINERS and not node["name"]]
    check_equal(unnamed, [], "controls of the routine window a user reaches that have no name")

    # The fix, heard as it happens.
    events_log = os.path.join(desktop.workdir, "atspi-events.log")
    listener = desktop.spawn([SYSTEM_PYTHON, EVENTS_READER, "20"], "atspi-events.log",
                             env=desktop.env)
    wait_for("the listener", lambda: (os.path.exists(events_log) and
                                      b"listening" in open(events_log, "rb").read(), None))
    desktop.keys("ctrl+Home", "shift+End")
    desktop.type("\tnop")
    wait_for_routine(desktop, r"untitled\.s\* - Routine - assembles cleanly")

    def told():
        with open(events_log, encoding="utf-8", errors="replace") as log:
            heard = [json.loads(line) for line in log if line.startswith("{")]
        return any(event.get("name") == "Problems" and
                   event.get("description") == "No problems: the routine assembles cleanly."
                   for event in heard), heard

    wait_for("the problems list to tell the routine assembles cleanly", told)
    listener.kill()
