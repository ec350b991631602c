#!/usr/bin/env python3
"""korvane-cli patch of 12 bytes in a large image, on both ways of writing it, beside cp.

  patch_bench.py --cli=PATH [--rounds=N] [--mib=N] [--folder=DIR]

The image: N MiB (256 by default) of varied bytes in a scratch folder (DIR, or one beside the
system's temporary files: put it on the file system your images live on). The patch: a hook of
4 bytes at the start and a routine of 8 bytes near the end.

- replaced: `korvane-cli patch IMAGE --base 0 hook.s`, which copies the image beside it (by the
  kernel), writes the 12 bytes into the copy, flushes it to disk and swaps it in;
- in place: the same with --in-place, which keeps the 12 old bytes in an undo journal (flushed
  to disk), writes the new ones into the image and flushes it;
- cp: `cp IMAGE COPY`, the cost of one copy of the image, not flushed; and cp then
  `sync COPY`, the copy flushed to disk as the replaced patch flushes its new file.

Times are the least of several rounds, the programs run in turn round by round: CPU seconds
(user + system) and wall seconds of the child process, and the patch's peak memory (maximum
resident set, as GNU time gives it). The goals: the replaced patch costs no more than 1.5 times cp in CPU, and no more than 1.5
times cp and sync in wall time (its new file is flushed before it takes the image's place); the
patch in place no more than 10 ms of CPU; memory under 16 MiB either way. Google Benchmark options that
scripts/bench.sh hands to every benchmark are accepted: --benchmark_filter decides whether this
one ("Patch") runs.
"""

import argparse
import os
import shutil
import sys
import tempfile

from bench_child import filtered_out, peak_memory, timed_run

MIB = 1 << 20
CP_FACTOR = 1.5
IN_PLACE_CPU = 0.010
MEMORY_MIB = 16




def write_image(path, size):
    """Varied bytes, so that no file system can store the image as a run of one value."""
    block = bytes((i * 7 + (i >> 8)) & 0xFF for i in range(MIB))
    with open(path, "wb") as image:
        for n in range(size // MIB):
            image.write(block[n % 251:] + block[:n % 251])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--mib", type=int, default=256)
    parser.add_argument("--folder")
    parser.add_argument("--benchmark_filter", default="")
    options, _ = parser.parse_known_args()
    if filtered_out(options.benchmark_filter, "Patch"):
        return 0

    folder = tempfile.mkdtemp(prefix="korvane-patch-bench-", dir=options.folder)
    try:
        image = os.path.join(folder, "image.bin")
        copy = os.path.join(folder, "copy.bin")
        hook = os.path.join(folder, "hook.s")
        size = options.mib * MIB
        write_image(image, size)
        with open(hook, "w") as source:
            source.write(f".at 0x100\n.long 0x0009000B\n.at {size - 0x100}\n"
                         ".long 0xD1D2D3D4\n.long 0xE1E2E3E4\n")
        env = dict(os.environ, XDG_STATE_HOME=os.path.join(folder, "state"))
        patch = [options.cli, "patch", image, "--base", "0", hook]
        commands = {
            "replaced": patch,
            "in place": patch[:3] + ["--in-place"] + patch[3:],
            "cp": ["cp", image, copy],
            # The copy on the disk too, as the replaced patch leaves its new file.
            "cp, sync": ["sh", "-c", 'cp "$0" "$1" && sync "$1"', image, copy],
        }
        best = {name: (float("inf"), float("inf"), 0.0) for name in commands}
        for _ in range(options.rounds):
            for name, command in commands.items():
                cpu, wall = timed_run(command, env)
                old = best[name]
                best[name] = (min(old[0], cpu), min(old[1], wall), 0.0)
                if os.path.exists(copy):
                    os.remove(copy)
        for name in ("replaced", "in place"):
            best[name] = best[name][:2] + (peak_memory(commands[name], env, folder),)
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    print(f"Patching 12 bytes of a {options.mib} MiB image (least of {options.rounds} rounds):")
    for name, (cpu, wall, memory) in best.items():
        line = f"  {name:9} CPU {cpu * 1000:8.1f} ms   wall {wall * 1000:8.1f} ms"
        print(line + (f"   peak memory {memory:5.1f} MiB" if memory else ""))
    cp_cpu, cp_wall, _ = best["cp"]
    replaced_cpu, replaced_wall, replaced_memory = best["replaced"]
    in_place_cpu, in_place_wall, in_place_memory = best["in place"]
    # The replaced patch's wall time is held to a copy that is on the disk too: the new file is
    # flushed before it takes the image's place, or a crash could leave neither whole.
    met = (replaced_cpu <= CP_FACTOR * cp_cpu and replaced_wall <= CP_FACTOR * best["cp, sync"][1]
           and in_place_cpu <= IN_PLACE_CPU
           and max(replaced_memory, in_place_memory) < MEMORY_MIB)
    print(f"  replaced: {replaced_cpu / cp_cpu:.2f}x the CPU of cp, "
          f"{replaced_wall / cp_wall:.2f}x its wall time (the goal: at most {CP_FACTOR}x), "
          f"{replaced_wall / best['cp, sync'][1]:.2f}x the wall time of cp and sync")
    print(f"  in place: {in_place_cpu * 1000:.1f} ms of CPU (the goal: at most "
          f"{IN_PLACE_CPU * 1000:.0f} ms), {in_place_wall * 1000:.1f} ms of wall time with "
          "its flushes")
    print(f"  goals {'met' if met else 'NOT met'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
