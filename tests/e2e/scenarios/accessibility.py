"""The program as a screen reader reads it: its accessible tree over AT-SPI, on a session bus
of its own, read the way Orca reads it."""

import json
import os
import shutil
import time

from harness.checks import Failure, check, check_equal, wait_for
from harness.korvane import FIND_TITLE, LOG_TITLE, PC_2, UPDOWN1_RAISE, Korvane, main_title

READER = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "harness",
                      "atspi_tree.py")
# pyatspi is a package of the system's Python, which need not be the Python running the tests.
SYSTEM_PYTHON = "/usr/bin/python3"
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# Roles that only hold other controls: a screen reader reads their children, not them.
CONTAINERS = {"filler", "layered pane", "panel", "page tab list", "scroll pane", "viewport"}


def start_accessibility_bus(desktop):
    """A session bus for the program and the reader, with the accessibility bus on it, as a
    desktop session starts them; programs started from here talk to screen readers."""
    socket = os.path.join(desktop.workdir, "session-bus")
    if os.path.exists(socket):
        os.remove(socket)
    desktop.spawn(["dbus-daemon", "--session", "--nofork", f"--address=unix:path={socket}"],
                  "dbus-daemon.log")
    wait_for("the session bus", lambda: (os.path.exists(socket), socket))
    desktop.env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={socket}"
    desktop.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    desktop.spawn([BUS_LAUNCHER, "--launch-immediately"], "at-spi-bus-launcher.log")


def read_tree(desktop):
    out = desktop.run([SYSTEM_PYTHON, READER], check_status=False, env=desktop.env)
    return [json.loads(line) for line in out.splitlines() if line.startswith("{")]


def children(tree, index):
    """The nodes right below tree[index]."""
    depth = tree[index]["depth"]
    found = []
    for node in tree[index + 1:]:
        if node["depth"] <= depth:
            break
        if node["depth"] == depth + 1:
            found.append(node)
    return found


def only(tree, role, name):
    matches = [index for index, node in enumerate(tree)
               if node["role"] == role and node["name"] == name]
    check(len(matches) == 1, f"one {role} named {name!r} in the accessible tree, found "
                             f"{len(matches)}")
    return matches[0]


def selected_items(tree, list_name):
    items = children(tree, only(tree, "list", list_name))
    return [item["name"] for item in items if "selected" in item["states"]], len(items)


def scenario_screen_reader(desktop):
    """Read over AT-SPI as Orca reads it: every control a user reaches has a name; the button
    lists are lists of items, one per button with its caption, the picked one selected; the PC
    low field has its own name; the theme control is a spin button with named arrows; and
    "Generate code" says what it made."""
    for tool in (SYSTEM_PYTHON, BUS_LAUNCHER):
        if not os.path.exists(tool):
            raise Failure(f"{tool} is missing (packages python3-pyatspi, at-spi2-core)")
    check(shutil.which("dbus-daemon") is not None, "dbus-daemon is missing")
    start_accessibility_bus(desktop)
    app = Korvane(desktop)
    app.select_instruction(group=1, page=0, entry=4)  # BRA disp x 2, PC
    app.set_operand("7FF")
    app.generate()

    read = {}

    def generated():
        read["tree"] = read_tree(desktop)
        button = [node for node in read["tree"] if node["role"] == "push button" and
                  node["name"] == "Generate code"]
        return bool(button) and button[0]["description"] == "Code A7FF, BRA 0x06005002", button

    wait_for('"Generate code" to tell what it made', generated)
    tree = read["tree"]
    os.makedirs(desktop.artefacts, exist_ok=True)
    with open(os.path.join(desktop.artefacts, "e2e_screen_reader_tree.txt"), "w",
              encoding="utf-8") as dump:
        for node in tree:
            dump.write(f"{'  ' * node['depth']}{node['role']} | {node['name']} | "
                       f"{node['description']} | {' '.join(node['states'])}\n")

    check_equal(selected_items(tree, "Instructions: Branch to"), (["BRA disp x 2, PC"], 11),
                "selected item and item count of the Branch to button list")
    check_equal(selected_items(tree, "Register Rn"), (["R0"], 16), "the Rn list")
    check_equal(selected_items(tree, "Register Rm"), (["R0"], 16), "the Rm list")
    only(tree, "text", "PC address, low digits (hex)")
    only(tree, "text", "Displacement or immediate data (hex)")
    theme = only(tree, "spin button", "Color theme")
    check_equal([node["name"] for node in children(tree, theme)],
                ["Previous color theme", "Next color theme"], "the theme control's arrows")
    unnamed = [node for node in tree if "focusable" in node["states"] and
               node["role"] not in CONTAINERS and not node["name"]]
    check_equal(unnamed, [], "controls a user reaches that have no name")


LISTENER = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "harness",
                        "atspi_events.py")


class EventListener:
    """What a screen reader hears from the program over AT-SPI while it listens: the events of
    harness/atspi_events.py, read back from its output."""

    def __init__(self, desktop, name):
        self.path = os.path.join(desktop.workdir, f"atspi-events-{name}.log")
        if os.path.exists(self.path):
            os.remove(self.path)
        self.desktop = desktop
        self.process = desktop.spawn([SYSTEM_PYTHON, "-u", LISTENER],
                                     os.path.basename(self.path), env=desktop.env)
        wait_for("the AT-SPI listener to listen",
                 lambda: ('"ready"' in self.text(), self.text()))
        self.marks = {}

    def text(self):
        try:
            with open(self.path, encoding="utf-8") as log:
                return log.read()
        except FileNotFoundError:
            return ""

    def events(self):
        found = []
        for line in self.text().splitlines():
            if line.startswith("{"):
                event = json.loads(line)
                if "type" in event:
                    found.append(event)
        return found

    def mark(self):
        """The number of events heard so far, to read those that come after."""
        return len(self.events())

    def since(self, mark, settle=1.0):
        """The events heard after the mark, once none has come for settle seconds."""
        def quiet():
            count = len(self.events())
            time.sleep(settle)
            return len(self.events()) == count, count

        wait_for("the program's events to settle", quiet)
        return self.events()[mark:]

    def stop(self):
        self.desktop.stop_process(self.process)


def start_reading(desktop):
    for tool in (SYSTEM_PYTHON, BUS_LAUNCHER):
        if not os.path.exists(tool):
            raise Failure(f"{tool} is missing (packages python3-pyatspi, at-spi2-core)")
    check(shutil.which("dbus-daemon") is not None, "dbus-daemon is missing")
    start_accessibility_bus(desktop)


def node_named(tree, role, name):
    return tree[only(tree, role, name)]


def scenario_screen_reader_theme_names(desktop):
    """The theme control reads as the theme's name, not its position 0 to 5: its text is the
    name, and a change of theme is heard as the new name."""
    start_reading(desktop)
    app = Korvane(desktop)
    theme = node_named(read_tree(desktop), "spin button", "Color theme")
    check_equal(theme["text"], "Desert", "the theme control's text at the first theme")
    listener = EventListener(desktop, "theme")
    mark = listener.mark()
    desktop.click(app.main, UPDOWN1_RAISE)
    events = [event for event in listener.since(mark) if event["role"] == "spin button"]
    listener.stop()
    check_equal([event["data"] for event in events
                 if event["type"].startswith("object:text-changed:insert")],
                ["Grass"], "the theme's name heard when the theme changes")
    check_equal([event for event in events if "value" in event["type"]], [],
                "changes of the theme control's value (read out as a number)")
    theme = node_named(read_tree(desktop), "spin button", "Color theme")
    check_equal(theme["text"], "Grass", "the theme control's text at the next theme")


def scenario_screen_reader_log_button(desktop):
    """The log button's description says what it does, as its name does: "Hide log window"
    while the log is shown, "Show log window" while it is hidden."""
    start_reading(desktop)
    app = Korvane(desktop)
    for action, name, description in (("show", "Hide log", "Hide log window"),
                                       ("hide", "Show log", "Show log window")):
        app.show_log() if action == "show" else app.hide_log()

        def read(name=name):
            buttons = [node for node in read_tree(desktop)
                       if node["role"] == "push button" and node["name"] == name]
            return len(buttons) == 1, buttons

        button = wait_for(f'the button named "{name}"', read)[0]
        check_equal(button["description"], description,
                    f'description of the log button after it was pressed to {action} the log')


def scenario_screen_reader_hears_each_change_once(desktop):
    """Each press of "Generate code" is told once, as the button's new description, whether
    it made what it made before or something new; the PC low field tells no change of its text
    when a press or the Tab key repairs nothing in it, nor the operand field when a press
    leaves it as it was."""
    start_reading(desktop)
    app = Korvane(desktop)
    app.select_instruction(group=1, page=0, entry=4)  # BRA disp x 2, PC
    app.set_operand("7FF")
    listener = EventListener(desktop, "presses")

    def heard(action):
        mark = listener.mark()
        action()
        return listener.since(mark)

    def described(events):
        return [event["description"] for event in events
                if event["type"] == "object:property-change:accessible-description" and
                event["name"] == "Generate code"]

    def text_changes(events, field):
        return [(event["type"], event["data"]) for event in events
                if event["type"].startswith("object:text-changed") and event["name"] == field]

    def pc_low_text(events):
        return text_changes(events, "PC address, low digits (hex)")

    made = "Code A7FF, BRA 0x06005002"
    for press in ("first", "second, as the first"):
        events = heard(app.generate)
        check_equal(described(events), [made], f"descriptions told at the {press} press")
        check_equal(pc_low_text(events), [], f"PC low text changes told at the {press} press")
        if press != "first":
            check_equal(text_changes(events, "Displacement or immediate data (hex)"), [],
                        f"operand text changes told at the {press} press")
    app.set_operand("1")
    events = heard(app.generate)
    check_equal(described(events), ["Code A001, BRA 0x06004006"],
                "descriptions told at a press that makes something new")
    desktop.click(app.main, PC_2)
    events = heard(lambda: desktop.keys("Tab"))
    check_equal(pc_low_text(events), [], "PC low text changes told when Tab leaves it unchanged")
    listener.stop()


def parent_names(tree):
    """For each node of the tree, the name of the node right above it."""
    names = []
    stack = []
    for node in tree:
        del stack[node["depth"]:]
        names.append(stack[-1]["name"] if stack else None)
        stack.append(node)
    return names


def scenario_screen_reader_focus_stays_on_the_buttons(desktop):
    """Moving through a button list with the arrow keys, the focus a screen reader hears of is
    on the buttons alone, never on the description list that follows them; and no item of a
    list on a page out of sight says it is showing or has the focus."""
    start_reading(desktop)
    app = Korvane(desktop)
    app.select_instruction(group=0, page=0, entry=0)  # the focus in "Simple calculations"
    listener = EventListener(desktop, "focus")
    mark = listener.mark()
    desktop.keys("Right", "Right", "Down")
    focused = [(event["role"], event["name"]) for event in listener.since(mark)
               if event["type"] == "focus:" or
               (event["type"] == "object:state-changed:focused" and event["detail1"] == 1)]
    listener.stop()
    check(focused, "no focus heard while moving through the buttons")
    tree = read_tree(desktop)
    parents = parent_names(tree)
    buttons = {node["name"] for node, parent in zip(tree, parents)
               if parent == "Instructions: Simple calculations"}
    check_equal([item for item in focused if item[1] not in buttons], [],
                "focus heard elsewhere than on the buttons of Simple calculations")

    shown_lists = {"Instructions: Simple calculations", "Descriptions: Simple calculations",
                   "Register Rn", "Register Rm"}
    out_of_sight = [(parent, node["name"], sorted(set(node["states"]) & {"showing", "focused"}))
                    for node, parent in zip(tree, parents)
                    if node["role"] == "list item" and parent not in shown_lists and
                    {"showing", "focused"} & set(node["states"])]
    check_equal(out_of_sight, [], "items of lists out of sight that say they show or have focus")
    descriptions = [node["name"] for node, parent in zip(tree, parents)
                    if parent == "Descriptions: Simple calculations" and
                    "focused" in node["states"]]
    check_equal(descriptions, [], "description items that say they have the focus")


def dialog_nodes(tree):
    """The nodes of the one dialog in the tree, below it."""
    start = [index for index, node in enumerate(tree) if node["role"] == "dialog"]
    check(len(start) == 1, f"{len(start)} dialogs in the accessible tree")
    depth = tree[start[0]]["depth"]
    found = []
    for node in tree[start[0] + 1:]:
        if node["depth"] <= depth:
            break
        found.append(node)
    return found


def scenario_screen_reader_windows_and_names(desktop):
    """Both windows are read as windows (frames), not as fillers; the log's grid and the group
    tabs have names; in "Find instruction" each value is tied to its label, and the reason an
    input gives no instruction is told as it changes, as the description of the line the user
    types in."""
    start_reading(desktop)
    app = Korvane(desktop)
    app.show_log()
    app.open_find()
    tree = read_tree(desktop)
    windows = [(node["role"], node["name"]) for node in tree if node["depth"] == 1]
    check_equal(sorted(windows), sorted([("frame", main_title(desktop.version)),
                                         ("frame", LOG_TITLE), ("dialog", FIND_TITLE)]),
                "the program's windows and their roles")
    check_equal([node["name"] for node in tree if node["role"] == "table"], ["Log"],
                "names of the tables (the log's grid)")
    groups = [node for node in tree if node["name"] == "Instruction groups"]
    check(len(groups) == 1 and "focusable" in groups[0]["states"],
          f'the group tabs, named "Instruction groups": {groups}')
    # Cells and labels show text, which may be empty; every other control has a name.
    check_equal([(node["role"], node["description"]) for node in tree
                 if "focusable" in node["states"] and not node["name"] and
                 node["role"] not in ("table cell", "label")], [],
                "controls a user reaches that have no name, tab controls included")

    desktop.type("bra 0x06005002")

    def values_read():
        found = {node["relations"]["labelled by"][0]: node["name"]
                 for node in dialog_nodes(read_tree(desktop)) if node["role"] == "label" and
                 len(node["relations"].get("labelled by", [])) == 1}
        return "BRA" in found.get("Instruction:", ""), found

    values = wait_for("the values of Find instruction", values_read)
    check_equal(values, {"PC address (hex):": "PC address (hex): 06004000",
                         "Instruction:": "Instruction: BRA disp x 2, PC",
                         "Command line:": "Command line: BRA 0x06005002",
                         "Code (hex):": "Code (hex): A7FF"},
                "each value of Find instruction by its label, as a screen reader reads it")

    listener = EventListener(desktop, "find")
    mark = listener.mark()
    desktop.keys("ctrl+a")
    desktop.type("bt 0x06004011")
    told = [event["description"] for event in listener.since(mark)
            if event["type"] == "object:property-change:accessible-description" and
            event["role"] == "text"]
    listener.stop()
    check(told and told[-1] == "target must be even",
          f"descriptions told of the line typed in: {told}")


def scenario_screen_reader_ctrl_tab(desktop):
    """Ctrl+Tab in a button list turns the page, and the focus a screen reader hears of goes
    from the buttons to the next page's buttons, nowhere else (not by the operand field)."""
    start_reading(desktop)
    app = Korvane(desktop)
    app.select_instruction(group=0, page=0, entry=0)  # the focus in "Simple calculations"
    listener = EventListener(desktop, "ctrl-tab")
    mark = listener.mark()
    desktop.keys("ctrl+Tab")
    focused = [(event["role"], event["name"]) for event in listener.since(mark)
               if event["type"] == "focus:" or
               (event["type"] == "object:state-changed:focused" and event["detail1"] == 1)]
    listener.stop()
    check(focused, "no focus heard after Ctrl+Tab")
    tree = read_tree(desktop)
    parents = parent_names(tree)
    arrival = {"Instructions: Division / Multiplication"} | {
        node["name"] for node, parent in zip(tree, parents)
        if parent == "Instructions: Division / Multiplication"}
    check_equal([item for item in focused if item[1] not in arrival], [],
                "focus heard elsewhere than on the buttons of Division / Multiplication")
