#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz and runs each of them for a while.
#
#   scripts/fuzz.sh [SECONDS] [NAME...]
#
# SECONDS per fuzzer (default 300); NAMEs as in tests/fuzz/corpus/ (default: all). New inputs
# are kept in build/fuzz/corpus/NAME, so the next run goes on from there; an input that breaks
# an invariant is saved as build/fuzz/artefacts/NAME-crash-... and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

korvane_install_packages "${KORVANE_BUILD_PACKAGES[@]}" "${KORVANE_TEST_PACKAGES[@]}"

seconds=${1:-300}
shift || true
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for corpus in tests/fuzz/corpus/*/; do
        names+=("$(basename "$corpus")")
    done
fi

cmake --preset fuzz
cmake --build --preset fuzz

mkdir -p build/fuzz/artefacts
status=0
for name in "${names[@]}"; do
    echo "=== fuzz_$name for $seconds s ==="
    mkdir -p "build/fuzz/corpus/$name"
    # Seeds kept elsewhere in the repository (as in tests/fuzz/CMakeLists.txt).
    more_seeds=()
    if [ "$name" = routine_assembler ]; then
        more_seeds=(tests/asm/routines)
    fi
    build/fuzz/tests/fuzz/"fuzz_$name" -max_total_time="$seconds" -timeout=60 \
        -artifact_prefix="build/fuzz/artefacts/$name-" \
        "build/fuzz/corpus/$name" "tests/fuzz/corpus/$name" "${more_seeds[@]}" || status=1
done
exit $status
