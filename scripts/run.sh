#!/usr/bin/env bash
# Sets up, builds and starts Korvane on a Debian or Ubuntu machine.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

korvane_install_packages "${KORVANE_BUILD_PACKAGES[@]}"

# The build settings are the preset "release" in CMakePresets.json.
cmake --preset release
cmake --build --preset release
exec build/release/app/korvane "$@"
