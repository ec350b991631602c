"""What every part of the harness shares: failures, checks, polling waits and the rectangles
windows are measured in."""

import time

# Generous: the sanitizer build starts several times slower than a plain one.
START_TIMEOUT = 60.0
STEP_TIMEOUT = 15.0
# How long a window may take to reach its final place after it has first settled.
SETTLE_TIMEOUT = 8.0


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_equal(seen, expected, what):
    if seen != expected:
        raise Failure(f"{what}: expected {expected!r}, seen {seen!r}")


def wait_for(what, probe, timeout=STEP_TIMEOUT, interval=0.05):
    """Polls probe() until it returns (True, value); fails with the last value on timeout."""
    deadline = time.monotonic() + timeout
    while True:
        ok, value = probe()
        if ok:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}; last seen: {value!r}")
        time.sleep(interval)


def wait_for_value(what, read, expected, timeout=STEP_TIMEOUT):
    """Polls read() until it gives expected; fails with the last value on timeout."""
    def probe():
        value = read()
        return value == expected, value

    return wait_for(what, probe, timeout)


class Rect:
    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = x, y, width, height

    @property
    def right(self):  # first column right of the rectangle
        return self.x + self.width

    @property
    def bottom(self):  # first row below the rectangle
        return self.y + self.height

    def __eq__(self, other):
        return isinstance(other, Rect) and vars(self) == vars(other)

    def __repr__(self):
        return f"Rect(x={self.x}, y={self.y}, w={self.width}, h={self.height})"
