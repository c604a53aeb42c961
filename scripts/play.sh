#!/bin/sh
# Installs what is missing, builds the game in build-play/ (Release) and
# starts it from there (the game reads resources/ from its working
# directory). The test command keeps build/ and build-sanitize/ to itself,
# so playing and testing do not rebuild each other's trees.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-play"
"$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWF_BENCH=OFF
cmake --build "$BUILD" --target whiskerfoam
cd "$BUILD"
exec ./whiskerfoam
