"""What the Python benchmarks share: the CPU time of a child process, and Google Benchmark's
--benchmark_filter, which scripts/bench.sh hands to every benchmark."""

import os
import re
import subprocess
import sys
import time


def cpu_seconds(command, stdin_path=None):
    """Runs command with its output thrown away; returns its user + system CPU seconds. Exits
    with what it wrote to standard error when it fails."""
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    try:
        child = subprocess.Popen(command, stdin=stdin, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE)
        errors = child.stderr.read()
        child.stderr.close()
        _, status, usage = os.wait4(child.pid, 0)
    finally:
        if stdin_path:
            stdin.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{os.path.basename(sys.argv[0])}: {' '.join(command)} failed:\n"
                 f"{errors.decode(errors='replace')[:2000]}")
    return usage.ru_utime + usage.ru_stime


def filtered_out(pattern, name):
    """Whether --benchmark_filter=pattern leaves out the benchmark called name ("-" before a
    pattern leaves out what it matches)."""
    if pattern.startswith("-"):
        return bool(pattern[1:]) and re.search(pattern[1:], name) is not None
    return bool(pattern) and re.search(pattern, name) is None


def timed_run(command, env=None, stdout=subprocess.DEVNULL):
    """CPU seconds (user + system) and wall seconds of command; exits with what it wrote to
    standard error where it fails."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=stdout, stderr=subprocess.PIPE, env=env)
    errors = child.stderr.read()
    child.stderr.close()
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{os.path.basename(sys.argv[0])}: {' '.join(command)} failed:\n"
                 f"{errors.decode(errors='replace')}")
    return usage.ru_utime + usage.ru_stime, wall


def peak_memory(command, env, folder):
    """The peak resident MiB of command, as GNU time tells it (a child of this script would
    count the script's own memory, which it has until the program starts); folder takes
    GNU time's report."""
    report = os.path.join(folder, "memory.txt")
    timed_run(["/usr/bin/time", "-f", "%M", "-o", report] + command, env)
    with open(report) as text:
        return int(text.read().split()[-1]) / 1024
