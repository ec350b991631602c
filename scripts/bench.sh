#!/usr/bin/env bash
# Builds Korvane in Release and runs its benchmarks. Extra arguments go to every benchmark
# (for example --benchmark_filter=GenerateCode).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

korvane_install_packages "${KORVANE_BUILD_PACKAGES[@]}" "${KORVANE_TEST_PACKAGES[@]}"

cmake --preset bench
cmake --build --preset bench
for bench in build/bench/bench/*_bench; do
    echo "=== $(basename "$bench") ==="
    "$bench" "$@"
done
