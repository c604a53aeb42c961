#!/bin/sh
# Installs what is missing, builds the game's Debian package in a tree of
# its own (build-package/: Release, with Debian's hardening flags), checks
# it with lintian and prints the .deb's path as the last line.
#
#   ./scripts/package.sh
#   sudo apt install ./build-package/package/whiskerfoam_<version>_amd64.deb
#   sudo apt remove whiskerfoam
#
# WF_PACKAGE_BUILD picks another tree.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${WF_PACKAGE_BUILD:-$ROOT/build-package}
JOBS=${JOBS:-$(nproc)}
"$ROOT/scripts/setup.sh" >&2

# The flags a Debian package is built with (hardening, reproducible paths).
DEB_BUILD_MAINT_OPTIONS=hardening=+all
export DEB_BUILD_MAINT_OPTIONS
cppflags=$(dpkg-buildflags --get CPPFLAGS)
# Installing needs only the game, its resources, icons and documents, so
# neither the tests nor the benchmarks are built here.
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWF_BENCH=OFF \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
    -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >&2
cmake --build "$BUILD" -j "$JOBS" --target whiskerfoam wf_package_docs >&2

OUT="$BUILD/package"
rm -f "$OUT"/whiskerfoam_*.deb
(cd "$BUILD" && cpack -B "$OUT") >&2
deb=$(ls "$OUT"/whiskerfoam_*.deb)

# Errors fail the build; warnings and notes are shown.
lintian --info --fail-on error "$deb" >&2
echo "$deb"
