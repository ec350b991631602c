#!/usr/bin/env bash
# Start-up benchmark: time from launch until the main window is mapped, and until it is first
# painted whole, for korvane, for a bare Qt Widgets window and for the same bare window holding
# one label whose text is measured before it shows (the floor of any Qt window with text), all
# built the same way, alternating in one run on a private Xvfb display without a window manager
# (so the figures are the programs' own, not the window manager's). The whole run has a session
# bus of its own, as a desktop session has: every program finds one, and the same one.
#
#   startup_bench.sh [--build-dir=DIR] [--rounds=N] [--warmup=N]
#                    [--watcher=PATH] [--bare=PATH] [--text-floor=PATH] [--korvane=PATH]
#
# The programs are taken from DIR (build/bench by default) unless given one by one; the generated
# build/<dir>/bench/startup_bench passes all four. Google Benchmark options that scripts/bench.sh
# hands to every benchmark are accepted: --benchmark_filter decides whether this one ("Startup")
# runs, the others are ignored.
set -euo pipefail

build_dir="$(cd "$(dirname "$0")/.." && pwd)/build/bench"
watcher="" bare="" text_floor="" korvane=""
watcher_options=()
for argument in "$@"; do
    case "$argument" in
        --build-dir=*) build_dir="${argument#*=}" ;;
        --watcher=*) watcher="${argument#*=}" ;;
        --bare=*) bare="${argument#*=}" ;;
        --text-floor=*) text_floor="${argument#*=}" ;;
        --korvane=*) korvane="${argument#*=}" ;;
        --rounds=* | --warmup=* | --timeout=* | --goal=*) watcher_options+=("$argument") ;;
        --benchmark_filter=*)
            filter="${argument#*=}"
            if [[ "$filter" == -* ]]; then
                if [[ Startup =~ ${filter#-} ]]; then exit 0; fi
            elif ! [[ Startup =~ $filter ]]; then
                exit 0
            fi
            ;;
        --benchmark_*) ;;
        *)
            echo "startup_bench: unknown argument $argument" >&2
            exit 2
            ;;
    esac
done
watcher="${watcher:-$build_dir/bench/map_watcher}"
bare="${bare:-$build_dir/bench/bare_window}"
text_floor="${text_floor:-$build_dir/bench/text_floor_window}"
korvane="${korvane:-$build_dir/app/korvane}"
for program in "$watcher" "$bare" "$text_floor" "$korvane"; do
    if [ ! -x "$program" ]; then
        echo "startup_bench: $program is missing; build the startup_bench_programs target" >&2
        exit 1
    fi
done

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it accepts connections.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    if [ -s "$work/display" ]; then break; fi
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "startup_bench: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi

# Every program sees the same environment: the private display, the X11 platform plugin, the
# private session bus, and empty configuration and runtime folders, so the user's settings are
# never read or written.
mkdir -m 700 "$work/config" "$work/runtime"
display=":$(head -n1 "$work/display")"
echo "Xvfb $display without a window manager; a private session bus; settings in a temporary" \
    "XDG_CONFIG_HOME"
env -u WAYLAND_DISPLAY -u SESSION_MANAGER -u DBUS_SESSION_BUS_ADDRESS \
    DISPLAY="$display" QT_QPA_PLATFORM=xcb \
    XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    dbus-run-session -- \
    "$watcher" --goal=korvane/textfloor=1.10 "${watcher_options[@]}" \
    bare="$bare" textfloor="$text_floor" korvane="$korvane"
