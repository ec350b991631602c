#!/usr/bin/env bash
# Sets up, builds and starts Korvane on a Debian or Ubuntu machine.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

korvane_install_packages "${KORVANE_BUILD_PACKAGES[@]}"

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKORVANE_BUILD_TESTS=OFF -DKORVANE_BUILD_BENCH=OFF
cmake --build build/release

program=build/release/app/korvane
if [ -x "$program" ]; then
    exec "$program" "$@"
fi
echo "Korvane's libraries are built; the program itself is not part of this build yet."
