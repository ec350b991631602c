#!/usr/bin/env bash
# Sets up, builds and runs Korvane's whole test suite: once in a normal build, then once more
# under AddressSanitizer and UndefinedBehaviorSanitizer; then clang-tidy and clazy over the sources.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

korvane_install_packages "${KORVANE_BUILD_PACKAGES[@]}" "${KORVANE_PACKAGE_PACKAGES[@]}" \
    "${KORVANE_TEST_PACKAGES[@]}" || exit 1

jobs=$(nproc 2>/dev/null || echo 2)
status=0

# Configures, builds and tests with one of the presets in CMakePresets.json, in build/<preset>.
run_suite() {
    local preset=$1
    cmake --preset "$preset" || return 1
    cmake --build --preset "$preset" -j "$jobs" || return 1
    ctest --preset "$preset" -j "$jobs"
}

echo "=== Sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer) ==="
run_suite asan || status=1

echo "=== Normal build ==="
# The benchmarks are built here (not run) so that the analysers see them.
run_suite test || status=1

echo "=== Analysers (clang-tidy, clazy) ==="
python3 scripts/analyse.py -j "$jobs" build/test build/asan/tests/fuzz/clang || status=1

exit $status
