#!/usr/bin/env python3
"""korvane-cli asm against GNU as + ld + objcopy on the same routine, in one run.

  asm_bench.py --cli=PATH [--rounds=N] [--lines=N] [--keep=DIR]

The routine: about 100,000 lines of SH-2 code as people write it by hand, made by a generator
that always makes the same text: functions with a frame, loops on GNU's .L local labels and on
numeric local labels (1b, 1f), conditional branches with and without a delay slot, calls with
bsr to the functions near enough and through a pointer from the pool (mov.l .Lfar,r0; jsr @r0)
to the others, loads with mov.l and mov.w from labelled .long and .word pools, mova of a table,
.equ constants, .byte data, strings, remarks and blank lines. The generator keeps every branch and
load within reach, and puts only instructions a delay slot may hold there, so that both tools
take the same text.

- korvane-cli: `korvane-cli asm --origin ORIGIN --format binary -o OUT SOURCE`;
- GNU: `sh-elf-as --isa=sh2 --big`, then `sh-elf-ld -EB -Ttext=ORIGIN`, then
  `sh-elf-objcopy -O binary -j .text`: the three programs' times added up.

The two images must be the same bytes. Times are CPU seconds (user + system) of the child
processes, the least of several rounds, the two sides run in turn round by round (see
cli_bench.py). The goal: korvane-cli at least 5 times as fast as the three GNU programs.
Google Benchmark options that scripts/bench.sh hands to every benchmark are accepted:
--benchmark_filter decides whether this one ("Asm") runs.
"""

import argparse
import os
import random
import shutil
import statistics
import sys
import tempfile

from bench_child import cpu_seconds, filtered_out

ORIGIN = 0x06004000
LINES = 100_000
GOAL = 5

# Instructions with no label and no PC-relative operand: the body of a function, and what may
# stand in a delay slot. {n}, {m}: any of r1..r13; {i}: a signed byte; {e}: an .equ constant.
PLAIN = [
    "add\t{m},{n}", "add\t#{i},{n}", "addc\t{m},{n}", "sub\t{m},{n}", "and\t{m},{n}",
    "or\t{m},{n}", "xor\t{m},{n}", "not\t{m},{n}", "neg\t{m},{n}", "mov\t{m},{n}",
    "mov\t#{i},{n}", "mov\t#{e},{n}", "shll\t{n}", "shlr\t{n}", "shll2\t{n}", "shlr8\t{n}",
    "shar\t{n}", "rotl\t{n}", "swap.b\t{m},{n}", "swap.w\t{m},{n}", "extu.b\t{m},{n}",
    "exts.w\t{m},{n}", "cmp/eq\t{m},{n}", "cmp/hs\t{m},{n}", "cmp/gt\t{m},{n}", "tst\t{m},{n}",
    "dt\t{n}", "mov.l\t@{m},{n}", "mov.w\t@{m}+,{n}", "mov.b\t{m},@-{n}", "mov.l\t{m},@{n}",
    "mov.l\t@({d4},{m}),{n}", "mov.l\t{m},@({d4},{n})", "mov.b\t@({d1},{m}),r0",
    "mov.w\tr0,@({d2},{n})", "mov.l\t@(r0,{m}),{n}", "mov.b\t{m},@(r0,{n})", "muls.w\t{m},{n}",
    "mulu.w\t{m},{n}", "dmulu.l\t{m},{n}", "sts\tmacl,{n}", "clrt", "sett", "nop",
    "and\t#{u},r0", "or\t#{u},r0", "tst\t#{u},r0", "cmp/eq\t#{i},r0", "mov.l\t@({d4},gbr),r0",
    "mov.w\tr0,@({d2},gbr)", "xtrct\t{m},{n}", "div0u", "div1\t{m},{n}", "movt\t{n}",
]
REMARKS = ["! count down the words", "! next entry", "! keep the sum in r3", "! table walk"]


class Generator:
    """Writes the routine's lines, function by function."""

    def __init__(self, seed, functions):
        self.random = random.Random(seed)
        self.functions = functions
        self.equates = [f"K_{k}" for k in range(16)]
        self.lines = []

    def plain(self):
        r = self.random
        pick = lambda: f"r{r.randint(1, 13)}"
        return "\t" + r.choice(PLAIN).format(
            n=pick(), m=pick(), i=r.randint(-128, 127), u=r.randint(0, 255),
            e=r.choice(self.equates), d1=r.randint(0, 15), d2=2 * r.randint(0, 15),
            d4=4 * r.randint(0, 15))

    def body(self, count):
        for _ in range(count):
            line = self.plain()
            if self.random.random() < 0.08:
                line += "\t" + self.random.choice(REMARKS)
            self.lines.append(line)

    def function(self, index):
        r = self.random
        out = self.lines
        f = f"f{index}"
        out.append("")
        out.append(f"\t.global\tfunc_{index}")
        out.append(f"func_{index}:")
        out += ["\tmov.l\tr14,@-r15", "\tsts.l\tpr,@-r15", "\tmov\tr15,r14"]
        out.append(f"\tmov.l\t.L{f}_const,r1")
        out.append(f"\tmov.w\t.L{f}_half,r2")
        out.append(f"\tmova\t.L{f}_table,r0")
        out.append(f".L{f}_loop:")
        self.body(r.randint(6, 24))
        out.append("\ttst\tr4,r4")
        out.append(f"\tbf\t.L{f}_loop")
        out.append("1:\tdt\tr6")
        self.body(r.randint(0, 4))
        out.append("\tbf/s\t1b")
        out.append(self.plain())
        # A call to a function near enough for bsr, one through a pointer, and a branch on.
        near = index + r.choice([-3, -2, -1, 1, 2, 3])
        if 0 <= near < self.functions:
            out.append(f"\tbsr\tfunc_{near}")
            out.append(self.plain())
        self.body(r.randint(4, 16))
        out.append(f"\tmov.l\t.L{f}_far,r0")
        out.append("\tjsr\t@r0")
        out.append(self.plain())
        out.append("\tcmp/pz\tr4")
        out.append("\tbt\t2f")
        self.body(r.randint(2, 10))
        out.append("2:")
        out.append(f"\tbt/s\t.L{f}_end")
        out.append(self.plain())
        self.body(r.randint(4, 20))
        out.append(f"\tbra\t.L{f}_end")
        out.append(self.plain())
        self.body(r.randint(0, 6))
        out.append(f".L{f}_end:\tlds.l\t@r15+,pr")
        out.append("\trts")
        out.append("\tmov.l\t@r15+,r14")
        # The pool, the table and the data, then the next function on a 4-byte boundary.
        far = r.randrange(self.functions)
        out.append("\t.align\t2")
        out.append(f".L{f}_const:\t.long\t0x{r.getrandbits(32):08X}")
        out.append(f".L{f}_far:\t.long\tfunc_{far}")
        out.append(f".L{f}_table:\t.long\t.L{f}_loop, .L{f}_end, .L{f}_end-.L{f}_loop")
        out.append(f"\t.long\tK_{r.randrange(16)}*4+{r.randint(0, 99)}")
        out.append(f".L{f}_half:\t.word\t{r.randint(-32768, 32767)}")
        out.append(f"\t.word\t(1<<{r.randint(0, 14)})|{r.randint(0, 7)}, .L{f}_end-func_{index}")
        out.append("\t.byte\t" + ", ".join(str(r.randint(0, 255)) for _ in range(r.randint(1, 7))))
        if r.random() < 0.3:
            out.append(f"\t.ascii\t\"func {index}\\n\"")
            out.append(f"\t.asciz\t\"done\\t{index}\"")
        out.append("\t.align\t2")

    def routine(self):
        self.lines += ["! Generated for the assembler benchmark.", "\t.text"]
        for k, name in enumerate(self.equates):
            self.lines.append(f"\t.equ\t{name}, {k * 7 - 50}")
        for index in range(self.functions):
            self.function(index)
        return self.lines


def make_routine(lines_wanted):
    # About 60 lines a function: try a count, then scale it to the length asked for.
    functions = max(1, lines_wanted // 60)
    lines = Generator(2024, functions).routine()
    functions = max(1, round(functions * lines_wanted / len(lines)))
    return Generator(2024, functions).routine()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--lines", type=int, default=LINES)
    parser.add_argument("--keep", help="a folder to keep the source and the images in")
    parser.add_argument("--benchmark_filter", default="")
    options, _ = parser.parse_known_args()  # other --benchmark_* options are for the others

    if filtered_out(options.benchmark_filter, "Asm"):
        return 0
    tools = {name: shutil.which(f"sh-elf-{name}") for name in ("as", "ld", "objcopy")}
    if not all(tools.values()):
        sys.exit("asm_bench: sh-elf-as, sh-elf-ld and sh-elf-objcopy are needed"
                 " (package binutils-sh-elf)")

    with tempfile.TemporaryDirectory(prefix="korvane-asm-bench-") as temporary:
        work = options.keep or temporary
        os.makedirs(work, exist_ok=True)
        source = os.path.join(work, "routine.s")
        lines = make_routine(options.lines)
        with open(source, "w") as out:
            out.writelines(line + "\n" for line in lines)
        ours_image = os.path.join(work, "korvane.bin")
        obj, elf = os.path.join(work, "routine.o"), os.path.join(work, "routine.elf")
        gnu_image = os.path.join(work, "gnu.bin")
        origin = f"0x{ORIGIN:08X}"
        ours = [options.cli, "asm", "--origin", origin, "--format", "binary", "-o", ours_image,
                source]
        gnu = [[tools["as"], "--isa=sh2", "--big", "-o", obj, source],
               [tools["ld"], "-EB", "-m", "shelf", f"-Ttext={origin}", "-e", origin, "-o", elf,
                obj],
               [tools["objcopy"], "-O", "binary", "-j", ".text", elf, gnu_image]]

        print(f"asm: {len(lines):,} lines, {os.path.getsize(source):,} bytes of source;"
              f" least CPU time of {options.rounds} rounds")
        our_times, gnu_times = [], []
        for _ in range(options.rounds):
            our_times.append(cpu_seconds(ours))
            gnu_times.append(sum(cpu_seconds(step) for step in gnu))
        with open(ours_image, "rb") as a, open(gnu_image, "rb") as b:
            ours_bytes, gnu_bytes = a.read(), b.read()
        if ours_bytes != gnu_bytes:
            first = next((i for i, (x, y) in enumerate(zip(ours_bytes, gnu_bytes)) if x != y),
                         min(len(ours_bytes), len(gnu_bytes)))
            sys.exit(f"asm_bench: the images differ: {len(ours_bytes)} bytes against"
                     f" {len(gnu_bytes)}, first at offset {first} (address"
                     f" 0x{ORIGIN + first:08X}); --keep=DIR keeps them")
        mine, theirs = min(our_times), min(gnu_times)
        ratio = theirs / mine
        print(f"asm: korvane-cli {mine * 1000:8.1f} ms ({len(lines) / mine / 1e6:6.2f} Mlines/s)"
              f"   sh-elf-as + ld + objcopy {theirs * 1000:8.1f} ms"
              f" ({len(lines) / theirs / 1e6:6.2f} Mlines/s)"
              f"   {ratio:5.1f}x  (goal >= {GOAL}x: {'met' if ratio >= GOAL else 'NOT met'});"
              f" the images are the same {len(ours_bytes):,} bytes")
        # Each round ran both in turn: the median of the rounds' own ratios, which a slower
        # spell of the machine weighs on alike.
        pairs = sorted(g / o for o, g in zip(our_times, gnu_times))
        print(f"asm: median of {len(pairs)} rounds' ratios {statistics.median(pairs):5.1f}x"
              f" (least {pairs[0]:.1f}x, most {pairs[-1]:.1f}x)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
