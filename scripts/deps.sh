#!/usr/bin/env bash
# What Korvane needs on a Debian or Ubuntu machine, in one place. Sourced by run.sh and test.sh.

# To build and run the program (qt6-wayland for a Wayland session without XWayland).
KORVANE_BUILD_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev libxkbcommon-dev qt6-wayland
    fonts-dejavu-core fonts-wine
)

# To build the Debian package and check it (scripts/package.sh; the tests build it too).
KORVANE_PACKAGE_PACKAGES=(
    dpkg-dev file lintian
)

# To build and run the whole test suite and the benchmarks, on top of the above.
KORVANE_TEST_PACKAGES=(
    libgtest-dev libgmock-dev libbenchmark-dev
    clang-tidy clazy
    binutils-sh-elf
    libxcb1-dev libxcb-damage0-dev dbus-daemon python3 xvfb xauth xfonts-base xdotool xclip openbox x11-utils imagemagick
    weston xwayland wl-clipboard
    at-spi2-core python3-pyatspi
    desktop-file-utils appstream
    time
    binutils-mingw-w64-i686
    clang libclang-rt-dev
    # Peers of the disc and patch tests: xorriso makes their ISO 9660 file systems and reads
    # patched files back, bchunk reads a CUE sheet's raw track, xdelta3 applies --xdelta patches.
    xorriso xdelta3 bchunk
)

# Installs those of the given packages that are missing, with sudo when not root.
korvane_install_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$'; then
            missing+=("$package")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
}
