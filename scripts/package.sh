#!/usr/bin/env bash
# Builds Korvane's Debian package, build/package/korvane_<version>_<arch>.deb, from a Release
# build, and checks it with lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

korvane_install_packages "${KORVANE_BUILD_PACKAGES[@]}" "${KORVANE_PACKAGE_PACKAGES[@]}"

# The compiler and linker flags Debian builds its own packages with: stack protector, fortified
# C library calls, read-only relocations bound at start. CMake reads no CPPFLAGS.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
dir=build/package
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKORVANE_BUILD_TESTS=OFF -DKORVANE_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS"
cmake --build "$dir"
rm -f "$dir"/korvane_*.deb
(cd "$dir" && cpack)

package=$(ls "$dir"/korvane_*.deb)
# Overridden tags are justified in packaging/lintian-overrides.
lintian --fail-on error,warning "$package"
echo "Built $package"
