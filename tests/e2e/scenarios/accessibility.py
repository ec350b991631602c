"""The program as a screen reader reads it: its accessible tree over AT-SPI, on a session bus
of its own, read the way Orca reads it."""

import json
import os
import shutil

from harness.checks import Failure, check, check_equal, wait_for
from harness.korvane import Korvane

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
