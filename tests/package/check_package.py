#!/usr/bin/env python3
"""Checks of the Debian package made from this build tree.

    check_package.py build <cpack> <build dir> <package dir> <root> <version>
    check_package.py lintian <package dir>
    check_package.py contents <package dir> <root> <version> <licence file>

build makes korvane_<version>_<arch>.deb in <package dir> and unpacks it into <root>, where the
other checks and the end-to-end scenario find the installed programs. <licence file> is the
source tree's LICENSE, whose text the package's copyright file must hold.

Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing on a machine that is not CI).
"""

import configparser
import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

SKIP = 77

# Every file the package holds, with its mode; every folder is drwxr-xr-x, everything root's.
FILES = {
    "usr/bin/korvane": "-rwxr-xr-x",
    "usr/bin/korvane-cli": "-rwxr-xr-x",
    "usr/share/applications/org.qarn.Korvane.desktop": "-rw-r--r--",
    "usr/share/doc/korvane/changelog.gz": "-rw-r--r--",
    "usr/share/doc/korvane/copyright": "-rw-r--r--",
    "usr/share/icons/hicolor/48x48/apps/korvane.png": "-rw-r--r--",
    "usr/share/lintian/overrides/korvane": "-rw-r--r--",
    "usr/share/man/man1/korvane.1.gz": "-rw-r--r--",
    "usr/share/man/man1/korvane-cli.1.gz": "-rw-r--r--",
    "usr/share/metainfo/org.qarn.Korvane.metainfo.xml": "-rw-r--r--",
}

# Libraries the programs link, which the dependencies read from the binaries must name.
REQUIRED_DEPENDS = {"libc6", "libqt6core6", "libqt6gui6", "libqt6widgets6"}

# Tags that mean an override no longer matches what lintian finds.
STALE_OVERRIDE_TAGS = ("unused-override", "mismatched-override")


class Failure(Exception):
    pass


def run(args, **kwargs):
    result = subprocess.run(args, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise Failure(f"{' '.join(args)} ended with {result.returncode}:\n"
                      f"{result.stdout}{result.stderr}")
    return result.stdout


def the_package(package_dir):
    found = glob.glob(os.path.join(package_dir, "korvane_*.deb"))
    if len(found) != 1:
        raise Failure(f"expected one korvane_*.deb in {package_dir}, found {found}")
    return found[0]


def build(cpack, build_dir, package_dir, root, version):
    shutil.rmtree(package_dir, ignore_errors=True)
    shutil.rmtree(root, ignore_errors=True)
    run([cpack, "--config", os.path.join(build_dir, "CPackConfig.cmake"), "-B", package_dir])
    package = the_package(package_dir)
    arch = run(["dpkg", "--print-architecture"]).strip()
    expected = f"korvane_{version}_{arch}.deb"
    if os.path.basename(package) != expected:
        raise Failure(f"package named {os.path.basename(package)}, expected {expected}")
    run(["dpkg-deb", "-x", package, root])


def lintian(package_dir):
    package = the_package(package_dir)
    # Info tags too, for the stale overrides; those and every error and warning fail.
    output = subprocess.run(["lintian", "--display-info", "--show-overrides", package],
                            capture_output=True, text=True).stdout
    print(output)
    found = [line for line in output.splitlines()
             if line.startswith(("E:", "W:")) or any(tag in line for tag in STALE_OVERRIDE_TAGS)]
    if found:
        raise Failure("lintian found:\n" + "\n".join(found))
    if not any(line.startswith("O:") for line in output.splitlines()):
        raise Failure("lintian did not read the package's overrides")


def listing(package):
    """(mode, owner, path) of each entry of the package's data."""
    entries = []
    for line in run(["dpkg-deb", "--contents", package]).splitlines():
        fields = line.split(maxsplit=5)
        entries.append((fields[0], fields[1], fields[5].removeprefix("./").rstrip("/")))
    return entries


def check_listing(package):
    entries = listing(package)
    files = {path: mode for mode, _, path in entries if not mode.startswith("d")}
    if files != FILES:
        missing = sorted(set(FILES) - set(files))
        extra = sorted(set(files) - set(FILES))
        wrong = sorted(p for p in set(FILES) & set(files) if files[p] != FILES[p])
        raise Failure(f"package files: missing {missing}, unexpected {extra}, "
                      f"with another mode {[(p, files[p]) for p in wrong]}")
    for mode, owner, path in entries:
        if owner != "root/root" or (mode.startswith("d") and mode != "drwxr-xr-x"):
            raise Failure(f"{path}: {mode} {owner}")


def check_fields(package, version):
    def field(name):
        return run(["dpkg-deb", "--field", package, name]).strip()

    for name, expected in (("Package", "korvane"), ("Version", version),
                           ("Architecture", run(["dpkg", "--print-architecture"]).strip()),
                           ("Recommends", "fonts-wine, qt6-wayland")):
        if field(name) != expected:
            raise Failure(f"{name}: {field(name)!r}, expected {expected!r}")
    depends = {re.split(r"[\s(]", item.strip())[0] for item in field("Depends").split(",")}
    if not REQUIRED_DEPENDS <= depends or "fonts-wine" in depends:
        raise Failure(f"Depends names {sorted(depends)}: expected at least "
                      f"{sorted(REQUIRED_DEPENDS)} and not fonts-wine")
    # What the package depends on is known to this machine's package manager and installed.
    run(["apt-get", "install", "--simulate", "--no-install-recommends", os.path.abspath(package)])


def check_desktop_entry(root):
    """The desktop entry starts a program and shows an icon that the package installs."""
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(os.path.join(root, "usr/share/applications/org.qarn.Korvane.desktop"))
    section = entry["Desktop Entry"]
    program = os.path.join(root, "usr/bin", section["Exec"].split()[0])
    icons = glob.glob(os.path.join(root, "usr/share/icons/hicolor/*/apps", section["Icon"] + ".png"))
    if not os.access(program, os.X_OK) or not icons:
        raise Failure(f"desktop entry: Exec={section['Exec']}, Icon={section['Icon']}, "
                      f"not both in the package")


def check_installed_cli(root):
    output = run([os.path.join(root, "usr/bin/korvane-cli"), "encode", "mov #1,r0", "nop"])
    if output != "E001\n0009\n":
        raise Failure(f"installed korvane-cli printed {output!r}")


def copyright_paragraphs(text):
    """The paragraphs of a machine-readable copyright file: each a dict of its fields, a
    field's continuation lines joined to its value by line breaks, as the lines stand."""
    paragraphs = []
    for block in re.split(r"\n\s*\n", text.strip("\n")):
        fields = {}
        name = None
        for line in block.split("\n"):
            if line.startswith((" ", "\t")) and name is not None:
                fields[name] += "\n" + line
            else:
                name, _, value = line.partition(":")
                if not value and not line.endswith(":"):
                    raise Failure(f"copyright: a line that is no field: {line!r}")
                fields[name] = value.strip()
        paragraphs.append(fields)
    return paragraphs


def licence_body(field_value):
    """The text of a License field's continuation lines: the one blank taken off each, and a
    line of " ." an empty one."""
    lines = field_value.split("\n")[1:]
    return "\n".join("" if line == " ." else line[1:] for line in lines)


def check_copyright(root, licence_file):
    """debian/copyright in the machine-readable format (DEP-5): every file MIT, by the holder
    LICENSE names, and the full text of the licence as LICENSE has it."""
    with open(os.path.join(root, "usr/share/doc/korvane/copyright"), encoding="utf-8") as file:
        paragraphs = copyright_paragraphs(file.read())
    header = paragraphs[0]
    if header.get("Format") != "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/":
        raise Failure(f"copyright: Format {header.get('Format')!r}")
    if header.get("Upstream-Name") != "Korvane":
        raise Failure(f"copyright: Upstream-Name {header.get('Upstream-Name')!r}")
    files = [p for p in paragraphs[1:] if "Files" in p]
    licences = {p["License"].split("\n")[0]: p["License"] for p in paragraphs[1:]
                if "Files" not in p and "License" in p}
    if [p["Files"] for p in files] != ["*"] or files[0].get("License") != "MIT":
        raise Failure(f"copyright: expected one paragraph, Files: * with License: MIT, got {files}")
    if "MIT" not in licences:
        raise Failure("copyright: no License: MIT paragraph with the licence's text")

    with open(licence_file, encoding="utf-8") as file:
        licence = file.read()
    holder = re.search(r"^Copyright \(c\) (.+)$", licence, re.MULTILINE)
    if holder is None or files[0].get("Copyright") != holder.group(1):
        raise Failure(f"copyright: Copyright {files[0].get('Copyright')!r}, LICENSE names "
                      f"{holder.group(1) if holder else None!r}")
    text = licence[licence.index("Permission is hereby granted"):].rstrip("\n")
    if licence_body(licences["MIT"]) != text:
        raise Failure("copyright: the MIT licence's text differs from LICENSE's")


def check_metainfo(root):
    """The AppStream metadata names the project's licence, and one for the metadata itself."""
    component = ElementTree.parse(
        os.path.join(root, "usr/share/metainfo/org.qarn.Korvane.metainfo.xml")).getroot()
    found = (component.findtext("project_license"), component.findtext("metadata_license"))
    if found != ("MIT", "CC0-1.0"):
        raise Failure(f"metainfo: project_license and metadata_license {found}, "
                      f"expected ('MIT', 'CC0-1.0')")


def check_manual_pages(root):
    """Both manual pages have a COPYRIGHT section of the copyright and licence lines that
    korvane-cli --version prints under its first line, one under the other."""
    version = run([os.path.join(root, "usr/bin/korvane-cli"), "--version"]).splitlines()
    if not any(line.startswith("License MIT") for line in version):
        raise Failure(f"korvane-cli --version names no MIT licence: {version}")
    section = ".SH COPYRIGHT\n" + ".br\n".join(line + "\n" for line in version[1:])
    for page in ("korvane.1.gz", "korvane-cli.1.gz"):
        with gzip.open(os.path.join(root, "usr/share/man/man1", page), "rt",
                       encoding="utf-8") as file:
            roff = file.read().replace("\\-", "-")
        if section not in roff:
            raise Failure(f"{page}: no COPYRIGHT section of the lines {version[1:]}")


def contents(package_dir, root, version, licence_file):
    package = the_package(package_dir)
    check_listing(package)
    check_fields(package, version)
    check_desktop_entry(root)
    check_installed_cli(root)
    check_copyright(root, licence_file)
    check_metainfo(root)
    check_manual_pages(root)


TOOLS = [("dpkg-deb", "dpkg"), ("dpkg-shlibdeps", "dpkg-dev"),
         ("file", "file"), ("lintian", "lintian"), ("apt-get", "apt")]


def main(argv):
    commands = {"build": (build, 5), "lintian": (lintian, 1), "contents": (contents, 4)}
    if len(argv) < 2 or argv[1] not in commands or len(argv) - 2 != commands[argv[1]][1]:
        print(__doc__, file=sys.stderr)
        return 2
    missing = [(tool, package) for tool, package in TOOLS if shutil.which(tool) is None]
    if missing:
        for tool, package in missing:
            print(f"missing tool: {tool} (Debian package {package})", file=sys.stderr)
        return 1 if os.environ.get("CI") else SKIP
    try:
        commands[argv[1]][0](*argv[2:])
    except Failure as failure:
        print(f"FAILED {argv[1]}: {failure}", file=sys.stderr)
        return 1
    print(f"passed {argv[1]}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
