#!/bin/sh
# Installs what is missing, builds the game and starts it from the build
# directory (the game reads resources/ from its working directory).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
"$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWF_BENCH=OFF
cmake --build "$ROOT/build" --target whiskerfoam
cd "$ROOT/build"
exec ./whiskerfoam
