#!/usr/bin/env python3
"""korvane-cli on hostile inputs: each made at a size and at twice that size, so that the CPU time
and the peak memory show how each grows.

  hostile_bench.py --cli=PATH [--scale=N]

The cases, each of which once cost time or memory out of all proportion to the input:
- pool: distinct constants loaded with mov.l #value, all into one literal pool (out of reach, so
  every load is an error too);
- cr-asm, cr-encode: lines ended by a CR alone, to asm and to encode;
- bad-lines: a source of nothing but lines asm refuses (its errors past the first 100 counted,
  not kept);
- nops: more nops than a routine may hold (16 MiB), refused at the limit;
- equ-chain: a forward chain of .equ, each set to the next;
- endless-decode, endless-encode: one line of zeros with no line end (refused once it passes
  1 MiB);
- empty: an empty source, to asm.

For each it prints the time and peak memory at both sizes and their ratios: linear time is a time
ratio near 2, bounded memory a memory ratio near 1 (or near 2 where the input itself is held in
memory). The goal: every time ratio under 3, and no case past 4 GiB. --scale multiplies every
size (2 for larger inputs on a fast machine). Google Benchmark options that scripts/bench.sh
hands to every benchmark are accepted: --benchmark_filter decides whether this one ("Hostile")
runs.
"""

import argparse
import os
import subprocess
import sys
import tempfile

from bench_child import filtered_out

TIME_RATIO_GOAL = 3.0
MEMORY_GOAL = 4 << 30


def run(command, stdin_path, expected_status):
    """CPU seconds and peak memory (bytes) of the command; exits when its status is not the one
    expected."""
    with open(stdin_path or os.devnull, "rb") as stdin:
        child = subprocess.Popen(command, stdin=stdin, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE)
        errors = child.stderr.read(4096)
        while child.stderr.read(1 << 16):
            pass
        child.stderr.close()
        _, status, usage = os.wait4(child.pid, 0)
    code = os.waitstatus_to_exitcode(status)
    if code != expected_status:
        sys.exit(f"hostile_bench: {' '.join(command)} exited {code}, not {expected_status}:\n"
                 f"{errors.decode(errors='replace')}")
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024


def write_lines(path, line, count):
    with open(path, "w", newline="") as out:
        block = line * 4096
        for _ in range(count // 4096):
            out.write(block)
        out.write(line * (count % 4096))


def write_zeros(path, count):
    with open(path, "wb") as out:
        block = b"0" * (1 << 20)
        for _ in range(count >> 20):
            out.write(block)


def make(case, size, path):
    """Writes the input of case at size into path; gives the command line's arguments after the
    program, whether it reads standard input, and the exit status expected."""
    if case == "pool":
        with open(path, "w") as out:
            out.writelines(f"\tmov.l #{0x100000 + i},r1\n" for i in range(size))
        return ["asm", "--format", "hex", path], False, 1
    if case == "cr-asm":
        write_lines(path, "\tnop\r", size)
        return ["asm", "--format", "hex", path], False, 0
    if case == "cr-encode":
        write_lines(path, "\tnop\r", size)
        return ["encode"], True, 0
    if case == "bad-lines":
        write_lines(path, "xyz\n", size)
        return ["asm", path], False, 1
    if case == "nops":
        write_lines(path, "\tnop\n", size)
        return ["asm", "--format", "hex", path], False, 1
    if case == "equ-chain":
        with open(path, "w") as out:
            out.writelines(f"\t.equ k{i}, k{i + 1} + 1\n" for i in range(size))
            out.write(f"\t.equ k{size}, 1\n\t.long k0\n")
        return ["asm", "--format", "hex", path], False, 0
    if case == "endless-decode":
        write_zeros(path, size)
        return ["decode"], True, 1
    if case == "endless-encode":
        write_zeros(path, size)
        return ["encode"], True, 1
    if case == "empty":
        open(path, "w").close()
        return ["asm", path], False, 0
    raise ValueError(case)


CASES = [
    ("pool", 40_000, "constants"),
    ("cr-asm", 1_000_000, "lines"),
    ("cr-encode", 1_000_000, "lines"),
    ("bad-lines", 10_000_000, "lines"),
    ("nops", 10_000_000, "lines"),
    ("equ-chain", 100_000, "links"),
    ("endless-decode", 64 << 20, "bytes"),
    ("endless-encode", 64 << 20, "bytes"),
    ("empty", 0, "bytes"),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--scale", type=float, default=1)
    parser.add_argument("--benchmark_filter", default="")
    options, _ = parser.parse_known_args()
    if filtered_out(options.benchmark_filter, "Hostile"):
        return 0

    met = True
    with tempfile.TemporaryDirectory(prefix="korvane-hostile-bench-") as work:
        for case, base, unit in CASES:
            figures = []
            for size in (int(base * options.scale), int(2 * base * options.scale)):
                path = os.path.join(work, f"{case}.s")
                arguments, reads_stdin, status = make(case, size, path)
                seconds, memory = run([options.cli] + arguments, path if reads_stdin else None,
                                      status)
                figures.append((size, seconds, memory))
                os.remove(path)
            (small, t1, m1), (large, t2, m2) = figures
            time_ratio = t2 / t1 if t1 > 0.005 else 1.0  # too short to tell apart
            ok = time_ratio < TIME_RATIO_GOAL and max(m1, m2) < MEMORY_GOAL
            met = met and ok
            print(f"{case:15} {small:>12,} {unit:9} {t1:7.3f} s {m1 / 2**20:8.1f} MiB   "
                  f"{large:>12,} {t2:7.3f} s {m2 / 2**20:8.1f} MiB   "
                  f"time x{time_ratio:4.2f}  memory x{m2 / m1:4.2f}  {'met' if ok else 'NOT met'}")
    print(f"hostile: goal (time ratio < {TIME_RATIO_GOAL}, memory < {MEMORY_GOAL >> 30} GiB): "
          f"{'met' if met else 'NOT met'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
