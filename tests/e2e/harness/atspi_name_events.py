"""Prints, for a number of seconds, the changes of accessible names and descriptions that the
running program announces over AT-SPI, as a screen reader hears them: one JSON object a line,
{"event", "role", "name", "description"}. Run by the system's Python, where Debian's
python3-pyatspi lives; the session bus is the caller's.

    atspi_name_events.py SECONDS
"""

import json
import sys

import pyatspi  # pylint: disable=import-error
from gi.repository import GLib  # pylint: disable=import-error

APPLICATION = "Korvane"
EVENTS = ("object:property-change:accessible-description",
          "object:property-change:accessible-name")


def heard(event):
    try:
        source = event.source
        if source.getApplication().name != APPLICATION:
            return
        print(json.dumps({"event": event.type, "role": source.getRoleName(), "name": source.name,
                          "description": source.description}), flush=True)
    except Exception:  # a node gone while it was read
        pass


def main(argv):
    seconds = float(argv[1])
    for name in EVENTS:
        pyatspi.Registry.registerEventListener(heard, name)
    print(json.dumps({"event": "listening"}), flush=True)
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
