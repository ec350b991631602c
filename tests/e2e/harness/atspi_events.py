"""Prints the events of the running program that a screen reader hears over AT-SPI, one JSON
object a line as they come: {"type", "role", "name", "description", "detail1", "detail2",
"data"}: the source's role, name and description as the event came, and the event's text or value
where it has one. It prints {"ready": true} once it listens, and
listens until it is ended. Run by the system's Python, where Debian's python3-pyatspi lives; the
session bus is the caller's."""

import json
import signal
import sys

import pyatspi  # pylint: disable=import-error

APPLICATION = "Korvane"
EVENTS = ("focus:", "object:state-changed:focused", "object:state-changed:selected",
          "object:state-changed:showing", "object:text-changed",
          "object:property-change:accessible-name",
          "object:property-change:accessible-description",
          "object:property-change:accessible-value", "object:value-changed",
          "object:selection-changed", "object:active-descendant-changed")


def on_event(event):
    try:
        source = event.source
        application = source.getApplication() if source is not None else None
        if application is None or application.name != APPLICATION:
            return
        data = event.any_data
        if not isinstance(data, (str, int, float, bool)) and data is not None:
            data = getattr(data, "name", str(data))
        print(json.dumps({"type": event.type, "role": source.getRoleName(), "name": source.name,
                          "description": source.description, "detail1": event.detail1,
                          "detail2": event.detail2, "data": data}),
              flush=True)
    except Exception as error:  # a source gone while it was read: the event is skipped
        print(json.dumps({"error": str(error)}), flush=True)


def main():
    signal.signal(signal.SIGTERM, lambda *_: pyatspi.Registry.stop())
    for event_type in EVENTS:
        pyatspi.Registry.registerEventListener(on_event, event_type)
    print(json.dumps({"ready": True}), flush=True)
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
