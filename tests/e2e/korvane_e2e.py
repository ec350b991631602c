#!/usr/bin/env python3
"""End-to-end scenarios for the built korvane program.

Each scenario starts its own Xvfb server and openbox window manager, runs the program on them
with a fresh configuration folder, drives it with xdotool by the fixed positions of its controls
and by the keyboard, reads the clipboard back with xclip and the window geometry with xwininfo and
xprop, and tears every process down again, also when a check fails. The scenarios on a Wayland
session run Weston with XWayland on the Xvfb server instead of openbox (see WestonDesktop).

    korvane_e2e.py <scenario> <program> <version> <artefact dir> <work dir>
    korvane_e2e.py --list

<version> is the program's, as the build gives it (1.2.3). Exit status: 0 passed, 1 failed,
77 skipped (a tool is missing on a machine that is not CI).
--list prints, for the build to make one test of each, every scenario run on the program in the
build tree and its desktop (x11 or weston), one a line.

The desktops and the driver of the program are in harness/, the scenarios and their list in
scenarios/.
"""

import glob
import os
import shutil
import signal
import sys
import time
import traceback

from harness.checks import Failure
from harness.weston import WestonDesktop
from scenarios import BY_NAME, SCENARIOS

SKIP = 77


def missing_tools(scenario):
    return [(tool, package) for tool, package in scenario.desktop.TOOLS
            if shutil.which(tool) is None]


def listing():
    return "".join(f"{scenario.name} {'weston' if scenario.desktop is WestonDesktop else 'x11'}\n"
                   for scenario in SCENARIOS if not scenario.installed)


def _stop(signum, _frame):
    raise SystemExit(f"stopped by signal {signum}")


def main(argv):
    if argv[1:] == ["--list"]:
        sys.stdout.write(listing())
        return 0
    if len(argv) != 6 or argv[1] not in BY_NAME:
        print(f"usage: {argv[0]} {{{','.join(BY_NAME)}}} <program> <version> <artefact dir> "
              f"<work dir>\n"
              f"       {argv[0]} --list", file=sys.stderr)
        return 2
    name, program, version, artefacts, workdir = argv[1:]
    scenario = BY_NAME[name]

    missing = missing_tools(scenario)
    if missing:
        for tool, package in missing:
            print(f"missing tool: {tool} (Debian package {package})", file=sys.stderr)
        if os.environ.get("CI"):
            print("CI is set: the end-to-end tests must run there, failing", file=sys.stderr)
            return 1
        return SKIP

    for stale in glob.glob(os.path.join(artefacts, f"e2e_{name}_*.png")):
        os.remove(stale)
    # A test runner stops a scenario with a signal: clean up as after a failure.
    for signum in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(signum, _stop)

    desktop = scenario.desktop(program, version, os.path.join(workdir, name), artefacts, name,
                               **scenario.options)
    started = time.monotonic()
    try:
        desktop.start()
        scenario.run(desktop)
        desktop.check_no_sanitizer_reports()
    except Exception as error:  # report every fault as a failure with its context
        if not isinstance(error, Failure):
            traceback.print_exc()
        print(f"FAILED {name}: {error}", file=sys.stderr)
        try:
            print(f"screenshot: {desktop.screenshot('failure')}", file=sys.stderr)
        except Exception:
            pass
        output = desktop.app_output()
        if output:
            print(f"program output:\n{output}", file=sys.stderr)
        return 1
    finally:
        desktop.close()
    print(f"passed {name} in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
