#!/usr/bin/env python3
"""Runs clang-tidy (the checks in .clang-tidy) and clazy (levels 0 and 1) over every source file
of the project that a build compiles, and fails on any finding.

    scripts/analyse.py [-j JOBS] BUILD_DIR...

Each BUILD_DIR is a configured and built tree holding compile_commands.json; a file compiled in
several trees is analysed once, with the flags of the first tree that names it. Only the
project's own folders are analysed: code that CMake generates in a build tree (moc, rcc) is not,
nor are the headers of Qt, GoogleTest and the system. A finding in a header is reported once
however many files include it. A check that is wrong for a line is silenced on that line, with
the reason after a blank: `// NOLINT(check-name) why` for clang-tidy, `// clazy:exclude=check-name
why` for clazy (a colon after the name would spoil it).

A file found clean is remembered in the first BUILD_DIR (analyse-cache/) under a digest of its
preprocessed text, comments included, with the flags, the tools' versions and their settings:
it is analysed again only when one of those changes.
"""

import argparse
import concurrent.futures
import glob
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import time

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), ".."))
FOLDERS = ("app", "asm", "base", "bench", "catalog", "cli", "formats", "image", "patch", "settings",
           "syntax", "tests", "ui")
HEADER_FILTER = "^" + re.escape(ROOT) + "/(" + "|".join(FOLDERS) + ")/"
CLAZY_CHECKS = "level0,level1"

# Clazy checks left out in a folder, and why.
CLAZY_EXCLUDED = {
    # GoogleTest and Google Benchmark register every test and benchmark through a global object
    # (TEST, INSTANTIATE_TEST_SUITE_P, BENCHMARK); start-up cost does not matter there.
    "tests": ["non-pod-global-static"],
    "bench": ["non-pod-global-static"],
}

DIAGNOSTIC = re.compile(r"^\S.*:\d+:\d+: (warning|error|fatal error): ")
NOISE = re.compile(r"^(\d+ (warning|error)s? generated\.|In file included from .*)$")


class Source:
    def __init__(self, path, build_dir, directory, arguments):
        self.path = path
        self.build_dir = build_dir  # where compile_commands.json is
        self.directory = directory  # where the build runs the compiler, with these arguments
        self.arguments = arguments
        self.folder = os.path.relpath(path, ROOT).split(os.sep)[0]


def project_sources(build_dir):
    """The project's source files that build_dir compiles."""
    database = os.path.join(build_dir, "compile_commands.json")
    if not os.path.exists(database):
        sys.exit("analyse: no %s: configure and build %s first" % (database, build_dir))
    with open(database, encoding="utf-8") as stream:
        entries = json.load(stream)
    sources = []
    for entry in entries:
        path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        if os.path.relpath(path, ROOT).split(os.sep)[0] not in FOLDERS:
            continue
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        sources.append(Source(path, build_dir, entry["directory"], arguments))
    return sources


def tool_commands(source):
    clazy_checks = ",".join([CLAZY_CHECKS] + ["no-" + check for check in
                                              CLAZY_EXCLUDED.get(source.folder, [])])
    return [
        ["clang-tidy", "-p", source.build_dir, "--quiet", "--header-filter=" + HEADER_FILTER,
         source.path],
        ["clazy-standalone", "-p", source.build_dir, "--checks=" + clazy_checks,
         "--header-filter=" + HEADER_FILTER, "--ignore-dirs=^" + re.escape(ROOT) + "/build/",
         source.path],
    ]


def preprocessed_digest(source):
    """A digest of the file as the compiler sees it, every header and comment included, and of
    the compiler's flags (the warnings asked for are among clang-tidy's findings)."""
    arguments = []
    skip = False
    for argument in source.arguments:
        if skip:
            skip = False
        elif argument == "-o":
            skip = True
        elif argument != "-c":
            arguments.append(argument)
    result = subprocess.run(arguments + ["-E", "-C"], cwd=source.directory,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    if result.returncode != 0:
        return None  # the analysis will say what is wrong
    return hashlib.sha256("\0".join(arguments).encode() + b"\0" + result.stdout).hexdigest()


def settings_digest():
    """What, besides a file's text, decides what the tools find in it."""
    digest = hashlib.sha256()
    for command in (["clang-tidy", "--version"], ["clazy-standalone", "--version"]):
        digest.update(subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     check=False).stdout)
    for config in sorted(glob.glob(os.path.join(ROOT, "**", ".clang-tidy"), recursive=True)):
        if not config.startswith(os.path.join(ROOT, "build") + os.sep):
            with open(config, "rb") as stream:
                digest.update(config.encode() + stream.read())
    return digest.hexdigest()


def findings(output):
    """Splits a tool's output into diagnostics, each with the notes and source lines after it."""
    groups = []
    for line in output.splitlines():
        if DIAGNOSTIC.match(line):
            groups.append([line])
        elif groups and not NOISE.match(line):
            groups[-1].append(line)
    return ["\n".join(group) for group in groups]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("build_dirs", nargs="+", metavar="BUILD_DIR")
    args = parser.parse_args()
    started = time.monotonic()

    sources = {}
    for build_dir in args.build_dirs:
        for source in project_sources(os.path.realpath(build_dir)):
            sources.setdefault(source.path, source)
    if not sources:
        print("analyse: no source files of the project in " + " ".join(args.build_dirs))
        return 1

    cache = os.path.join(os.path.realpath(args.build_dirs[0]), "analyse-cache")
    os.makedirs(cache, exist_ok=True)
    settings = settings_digest()

    def analyse(source):
        """Runs both tools on one file: (findings, failures, cache keys of clean runs)."""
        text = preprocessed_digest(source)
        found, failures, clean = [], [], []
        for command in tool_commands(source):
            key = None
            if text is not None:
                key = hashlib.sha256("\0".join([settings, text] + command).encode()).hexdigest()
                if os.path.exists(os.path.join(cache, key)):
                    clean.append(key)
                    continue
            result = subprocess.run(command, cwd=ROOT, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, text=True, check=False)
            reported = findings(result.stdout)
            found += reported
            if result.returncode != 0 and not reported:
                failures.append("%s exited with %d:\n%s"
                                % (" ".join(command), result.returncode, result.stdout))
            elif not reported and key is not None:
                with open(os.path.join(cache, key), "w", encoding="utf-8"):
                    pass
                clean.append(key)
        return found, failures, clean

    reported = {}
    failures = []
    clean = set()
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for found, failed, keys in pool.map(analyse, [sources[path] for path in sorted(sources)]):
            for finding in found:
                reported.setdefault(finding, None)
            failures += failed
            clean.update(keys)
    for stale in set(os.listdir(cache)) - clean:
        os.remove(os.path.join(cache, stale))

    for finding in reported:
        print(finding.replace(ROOT + "/", ""))
    for failure in failures:
        print(failure)
    print("analyse: %d files, %d findings, %d tool failures, %.0f s (clang-tidy, clazy %s)"
          % (len(sources), len(reported), len(failures), time.monotonic() - started,
             CLAZY_CHECKS))
    return 1 if reported or failures else 0


if __name__ == "__main__":
    sys.exit(main())
