#!/usr/bin/env python3
"""korvane-cli against GNU binutils for SH on the same input, in one run.

  cli_bench.py --cli=PATH [--rounds=N] [--launches=N]

- decode: a 4 MiB image (2M words, the same pseudo-random bytes every run) to a listing, by
  `korvane-cli decode --binary` and by `sh-elf-objdump -D`, both written to /dev/null;
- encode: 200,000 lines of assembler, the GNU text of the image's instructions that do not
  count from the PC (sh-elf-as takes PC-relative targets only as labels), spelt as objdump
  spells it (a TAB between the mnemonic and the operands), by `korvane-cli encode` and by
  `sh-elf-as`;
- find: the same image with a call through a pool constant (mov.l @(disp,pc),r1; jsr @r1;
  nop) planted every 64 KiB, searched for by `korvane-cli find --all` with wildcards for the
  registers and the displacement, and for who loads a constant (`--loads`);
- start-up: `korvane-cli --version`, launched many times.

Times are CPU seconds (user + system) of the child process, the least of several rounds, so
that other load on the machine disturbs them as little as possible; korvane-cli and the GNU tool
run in turn, round by round, so that a slower spell of the machine falls on both; start-up is the wall time
from launch to exit. The goals: decode at least 20 times objdump's throughput, encode at least
5 times as's, find well under a second (goal: under 0.25 s), start-up under 5 ms. Google Benchmark options that scripts/bench.sh hands to every
benchmark are accepted: --benchmark_filter decides whether this one ("Cli") runs.
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from bench_child import cpu_seconds, filtered_out

IMAGE_BYTES = 4 << 20
BASE = 0x06000000
ENCODE_LINES = 200_000
FIND_EVERY = 64 << 10
FIND_CALL = bytes([0xD1, 0x03, 0x41, 0x0B, 0x00, 0x09])  # mov.l @(12,pc),r1; jsr @r1; nop
FIND_GOAL = 0.25


def least_seconds(rounds, command):
    """The least CPU seconds of several runs of command."""
    return min(cpu_seconds(command) for _ in range(rounds))


def least_of_both(rounds, ours, theirs, stdin_path=None, theirs_every=1):
    """The least CPU seconds of each command, the two run in turn round by round, so that a
    change in the machine's speed during the run (other load, a virtual machine's neighbours)
    weighs on both alike; theirs runs only every theirs_every-th round."""
    our_times, their_times = [], []
    for round_number in range(rounds):
        our_times.append(cpu_seconds(ours, stdin_path))
        if round_number % theirs_every == 0:
            their_times.append(cpu_seconds(theirs, stdin_path))
    return min(our_times), min(their_times)


def report(name, ours, theirs, tool, goal, unit_count, unit):
    ratio = theirs / ours
    print(f"{name}: korvane-cli {ours * 1000:8.1f} ms ({unit_count / ours / 1e6:6.2f} M{unit}/s)"
          f"   {tool} {theirs * 1000:8.1f} ms ({unit_count / theirs / 1e6:6.2f} M{unit}/s)"
          f"   {ratio:5.1f}x  (goal >= {goal}x: {'met' if ratio >= goal else 'NOT met'})")


def launch_seconds(command, launches):
    """Wall seconds from launch to exit, one launch at a time."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    times = []
    try:
        for _ in range(launches):
            start = time.perf_counter()
            pid = os.posix_spawn(command[0], command, os.environ,
                                 file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1)])
            os.waitpid(pid, 0)
            times.append(time.perf_counter() - start)
    finally:
        os.close(devnull)
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--launches", type=int, default=200)
    parser.add_argument("--benchmark_filter", default="")
    options, _ = parser.parse_known_args()  # other --benchmark_* options are for the others

    if filtered_out(options.benchmark_filter, "Cli"):
        return 0
    objdump = shutil.which("sh-elf-objdump")
    assembler = shutil.which("sh-elf-as")
    if not objdump or not assembler:
        sys.exit("cli_bench: sh-elf-objdump and sh-elf-as are needed (package binutils-sh-elf)")
    cli = options.cli

    with tempfile.TemporaryDirectory(prefix="korvane-cli-bench-") as work:
        image = os.path.join(work, "image.bin")
        with open(image, "wb") as out:
            out.write(random.Random(2024).randbytes(IMAGE_BYTES))

        # The encoder's input: the listing's text column, without targets and data words.
        listing = subprocess.run([cli, "decode", "--binary", image, "--base", hex(BASE)],
                                 check=True, capture_output=True, text=True).stdout
        lines = [row.split("\t")[2] for row in listing.splitlines()]
        lines = [line for line in lines if "0x" not in line and not line.startswith(".word")]
        lines = lines[:ENCODE_LINES]
        # As objdump writes the text and GNU sources are written: a TAB before the mnemonic and
        # another between it and the operands.
        lines = [line.replace(" ", "\t", 1) for line in lines]
        source = os.path.join(work, "lines.s")
        with open(source, "w") as out:
            out.writelines(f"\t{line}\n" for line in lines)

        words = IMAGE_BYTES // 2
        print(f"decode: {words:,} words ({IMAGE_BYTES >> 20} MiB) to a listing;"
              f" encode: {len(lines):,} lines; least CPU time of {options.rounds} rounds")
        # objdump takes over a second a round: it runs every other round.
        ours, theirs = least_of_both(
            options.rounds, [cli, "decode", "--binary", image, "--base", hex(BASE)],
            [objdump, "-D", "-b", "binary", "-m", "sh2", "-EB", f"--adjust-vma={hex(BASE)}",
             image], theirs_every=2)
        report("decode", ours, theirs, "sh-elf-objdump", 20, words, "words")

        obj = os.path.join(work, "lines.o")
        ours, theirs = least_of_both(options.rounds, [cli, "encode"],
                                     [assembler, "--isa=sh2", "--big", "-o", obj, source], source)
        report("encode", ours, theirs, "sh-elf-as", 5, len(lines), "lines")

        planted = os.path.join(work, "planted.bin")
        data = bytearray(random.Random(2024).randbytes(IMAGE_BYTES))
        for offset in range(0, IMAGE_BYTES, FIND_EVERY):
            data[offset:offset + len(FIND_CALL)] = FIND_CALL
        with open(planted, "wb") as out:
            out.write(data)
        find = [cli, "find", "--all", "--binary", planted, "--base", hex(BASE)]
        for name, pattern in (("find", ["mov.l @(*,pc),r?", "jsr @r?", "nop"]),
                              ("find --loads", ["--loads", hex(BASE + 0x10)])):
            seconds = least_seconds(options.rounds, find + pattern)
            print(f"{name}: korvane-cli {seconds * 1000:8.1f} ms over {IMAGE_BYTES >> 20} MiB"
                  f"   (goal < {FIND_GOAL} s: {'met' if seconds < FIND_GOAL else 'NOT met'})")

        times = launch_seconds([cli, "--version"], options.launches)
        baseline = launch_seconds(["/bin/true"], options.launches)
        median = statistics.median(times)
        print(f"start-up: korvane-cli --version {median * 1000:.2f} ms median,"
              f" {min(times) * 1000:.2f} ms least of {options.launches} launches"
              f"   (/bin/true {statistics.median(baseline) * 1000:.2f} ms median)"
              f"   (goal < 5 ms: {'met' if median < 0.005 else 'NOT met'})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
