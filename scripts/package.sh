#!/usr/bin/env bash
# Builds Korvane's Debian package, build/package/korvane_<version>_<arch>.deb, from a Release
# build, and checks it with lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

korvane_install_packages "${KORVANE_BUILD_PACKAGES[@]}" "${KORVANE_PACKAGE_PACKAGES[@]}"

# The compiler and linker flags Debian builds its own packages with: stack protector, fortified
# C library calls, read-only relocations bound at start. The preset "package" hands them to
# CMake, which reads no CPPFLAGS of its own.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
dir=build/package
cmake --preset package
cmake --build --preset package
rm -f "$dir"/korvane_*.deb
(cd "$dir" && cpack)

package=$(ls "$dir"/korvane_*.deb)
# Overridden tags are justified in packaging/lintian-overrides.
lintian --fail-on error,warning "$package"
echo "Built $package"
