#!/usr/bin/env python3
"""korvane-cli find over a 64 MiB image, and patch of one 4-byte hook in a 700 MiB disc image.

  disc_bench.py --cli=PATH [--rounds=N] [--folder=DIR]

find: a 64 MiB image of varied bytes with a call through a pool constant planted every 64 KiB,
searched with `find --all` for a byte pattern ('d1 ?? 41 0b', the call's first two words) and for
an instruction pattern ('mov.l @(*,pc),r?' 'jsr @r?' 'nop'), beside `cat IMAGE > /dev/null`, the
cost of reading it. Throughput is the image's size over the least wall time of several rounds
(the image in the page cache), and find's peak memory as GNU time gives it. The goals: the byte
pattern at least 1 GB/s, the instruction pattern at least 500 MiB/s, memory under 16 MiB (the
image plus a constant is what it may hold; it holds a constant).

patch: a raw MODE1 track of 700 MiB (sync, header and data in each sector; the error codes are
made by the patch for the sectors it touches), whose file system is made by xorriso, holding
0.BIN; `korvane-cli patch IMAGE --file 0.BIN --base 0x06004000 hook.s` with a 4-byte hook,
replaced and --in-place, and with --xdelta (the image left as it is), beside cp of the image.
The goals: in place at most 10 ms of CPU, the replaced patch at most 1.5 times cp's CPU, memory
under 16 MiB every way. Google Benchmark options that scripts/bench.sh hands to every benchmark
are accepted: --benchmark_filter decides whether these ("Find", "DiscPatch") run.
"""

import argparse
import os
import shutil
import sys
import tempfile

from bench_child import filtered_out, peak_memory, timed_run

MIB = 1 << 20
FIND_BYTES_GOAL = 1e9
FIND_WORDS_GOAL = 500 * MIB
IN_PLACE_CPU = 0.010
CP_FACTOR = 1.5
MEMORY_MIB = 16
RAW = 2352




def write_find_image(path, size):
    """Varied bytes, with mov.l @(disp,pc),r1; jsr @r1; nop and its pool every 64 KiB."""
    block = bytearray((i * 7 + (i >> 8)) & 0xFF for i in range(MIB))
    call = bytes([0xD1, 0x01, 0x41, 0x0B, 0x00, 0x09, 0x00, 0x09, 0x06, 0x00, 0x40, 0x00])
    for at in range(0, MIB, 64 * 1024):
        block[at:at + len(call)] = call
    with open(path, "wb") as image:
        for _ in range(size // MIB):
            image.write(block)


def bcd(value):
    return (value // 10) << 4 | value % 10


def write_disc_image(path, iso, size):
    """The ISO's sectors, then sectors of varied data, each as a raw MODE1 sector."""
    sync = b"\x00" + b"\xff" * 10 + b"\x00"
    filler = bytes((i * 5 + 1) & 0xFF for i in range(2048))
    tail = bytes(RAW - 16 - 2048)
    with open(path, "wb") as image:
        for lba in range(size // RAW):
            frames = lba + 150
            header = bytes([bcd(frames // 75 // 60), bcd(frames // 75 % 60), bcd(frames % 75), 1])
            data = iso[lba * 2048:(lba + 1) * 2048] if lba * 2048 < len(iso) else filler
            image.write(sync + header + data.ljust(2048, b"\0") + tail)


def least(command, rounds, env=None):
    best = (float("inf"), float("inf"))
    for _ in range(rounds):
        cpu, wall = timed_run(command, env)
        best = (min(best[0], cpu), min(best[1], wall))
    return best


def bench_find(options, folder):
    image = os.path.join(folder, "find.bin")
    size = 64 * MIB
    write_find_image(image, size)
    cli = options.cli
    commands = {
        "cat": ["sh", "-c", 'cat "$0" > /dev/null', image],
        "bytes": [cli, "find", "--binary", image, "--all", "d1 ?? 41 0b"],
        "words": [cli, "find", "--binary", image, "--all", "mov.l @(*,pc),r?", "jsr @r?", "nop"],
    }
    timed_run(commands["cat"])  # into the page cache
    best = {name: least(command, options.rounds) for name, command in commands.items()}
    memory = peak_memory(commands["words"], None, folder)
    print(f"find over a {size // MIB} MiB image (least of {options.rounds} rounds):")
    for name, (cpu, wall) in best.items():
        print(f"  {name:6} CPU {cpu * 1000:7.1f} ms   wall {wall * 1000:7.1f} ms   "
              f"{size / wall / 1e6:8.0f} MB/s")
    print(f"  find's peak memory {memory:.1f} MiB")
    met = (size / best["bytes"][1] >= FIND_BYTES_GOAL and
           size / best["words"][1] >= FIND_WORDS_GOAL and memory < MEMORY_MIB)
    print(f"  goals (bytes >= 1 GB/s, instructions >= 500 MiB/s, memory < {MEMORY_MIB} MiB) "
          f"{'met' if met else 'NOT met'}")


def bench_patch(options, folder):
    xorriso = shutil.which("xorriso")
    if xorriso is None:
        print("patch of a disc image: xorriso is missing (Debian package xorriso)")
        return
    root = os.path.join(folder, "root")
    os.makedirs(root)
    with open(os.path.join(root, "0.BIN"), "wb") as game:
        game.write(bytes((i * 3) & 0xFF for i in range(64 * 1024)))
    iso_path = os.path.join(folder, "disc.iso")
    timed_run([xorriso, "-as", "mkisofs", "-quiet", "-o", iso_path, root])
    with open(iso_path, "rb") as iso:
        iso_bytes = iso.read()
    image = os.path.join(folder, "disc.bin")
    size = 700 * MIB
    write_disc_image(image, iso_bytes, size)
    hook = os.path.join(folder, "hook.s")
    with open(hook, "w") as source:
        source.write(".at 0x06004100\n.long 0x0009000B\n")
    env = dict(os.environ, XDG_STATE_HOME=os.path.join(folder, "state"))
    patch = [options.cli, "patch", image, "--file", "0.BIN", "--base", "0x06004000", hook]
    copy = os.path.join(folder, "copy.bin")
    commands = {
        "replaced": patch,
        "in place": patch[:3] + ["--in-place"] + patch[3:],
        "xdelta": patch[:3] + ["--xdelta", os.path.join(folder, "hook.xdelta")] + patch[3:],
        "cp": ["cp", image, copy],
    }
    best = {name: (float("inf"), float("inf")) for name in commands}
    for _ in range(options.rounds):
        for name, command in commands.items():
            cpu, wall = timed_run(command, env)
            best[name] = (min(best[name][0], cpu), min(best[name][1], wall))
            if os.path.exists(copy):
                os.remove(copy)
    memory = {name: peak_memory(commands[name], env, folder)
              for name in ("replaced", "in place", "xdelta")}
    print(f"patch of a 4-byte hook in a {size // MIB} MiB raw image (least of {options.rounds} "
          "rounds):")
    for name, (cpu, wall) in best.items():
        line = f"  {name:9} CPU {cpu * 1000:8.1f} ms   wall {wall * 1000:8.1f} ms"
        print(line + (f"   peak memory {memory[name]:5.1f} MiB" if name in memory else ""))
    met = (best["in place"][0] <= IN_PLACE_CPU and
           best["replaced"][0] <= CP_FACTOR * best["cp"][0] and
           max(memory.values()) < MEMORY_MIB)
    print(f"  goals (in place <= 10 ms CPU, replaced <= {CP_FACTOR}x cp's CPU, memory < "
          f"{MEMORY_MIB} MiB) {'met' if met else 'NOT met'}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--folder")
    parser.add_argument("--benchmark_filter", default="")
    options, _ = parser.parse_known_args()
    folder = tempfile.mkdtemp(prefix="korvane-disc-bench-", dir=options.folder)
    try:
        if not filtered_out(options.benchmark_filter, "Find"):
            bench_find(options, folder)
        if not filtered_out(options.benchmark_filter, "DiscPatch"):
            bench_patch(options, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
