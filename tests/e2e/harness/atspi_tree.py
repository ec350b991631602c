"""Prints the accessible tree of the running program as a screen reader reads it over AT-SPI:
one JSON object a line, {"depth", "role", "name", "description", "states", "text", "value",
"relations"}: "text" is what its text interface holds (null without one), "value" its current
value (null without one), "relations" the names of its relations, each with the names of its
targets. Run by the system's Python, where Debian's python3-pyatspi lives; the session bus is
the caller's."""

import json
import sys

import pyatspi  # pylint: disable=import-error

APPLICATION = "Korvane"
WANTED_STATES = ("selected", "focused", "focusable", "editable", "read-only", "checked",
                 "showing", "visible")


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, text.characterCount)


def value_of(node):
    try:
        return node.queryValue().currentValue
    except NotImplementedError:
        return None


def relations_of(node):
    relations = {}
    for relation in node.getRelationSet():
        targets = [relation.getTarget(index) for index in range(relation.getNTargets())]
        relations[pyatspi.relationToString(relation.getRelationType())] = [
            target.name for target in targets if target is not None]
    return relations


def walk(node, depth):
    try:
        states = [pyatspi.stateToString(state) for state in node.getState().getStates()]
        print(json.dumps({"depth": depth, "role": node.getRoleName(), "name": node.name,
                          "description": node.description,
                          "states": [state for state in states if state in WANTED_STATES],
                          "text": text_of(node), "value": value_of(node),
                          "relations": relations_of(node)}))
        children = [node.getChildAtIndex(index) for index in range(node.childCount)]
    except Exception:  # a node gone while it was read: its subtree is skipped
        return
    for child in children:
        if child is not None:
            walk(child, depth + 1)


def main():
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is not None and application.name == APPLICATION:
            walk(application, 0)
            return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
