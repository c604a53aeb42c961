#!/bin/sh
# Counts the instructions of the collision pass with callgrind, which gives
# the same count on every run where timings drift: builds
# bench/collision_count in BUILD_DIR (default build-bench/, Release) and
# runs it under valgrind for each size in SIZES (default "10000 50000"),
# three passes each, printing instructions per pass. Compare revisions by
# running it in each (e.g. a git worktree), on the same compiler. Valgrind
# runs no AVX-512: there the pass takes the eight-wide sifting, whatever
# the processor has.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-bench}
SIZES=${SIZES:-"10000 50000"}
JOBS=${JOBS:-2}
PASSES=3
if ! command -v valgrind > /dev/null || [ ! -f /usr/include/valgrind/callgrind.h ]; then
    echo "count_pass.sh needs valgrind (sudo apt-get install valgrind)" >&2
    exit 1
fi
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
fi
# A tree configured before valgrind was installed has to look again.
cmake "$BUILD_DIR" -UWF_HAVE_CALLGRIND_H > /dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target collision_count > /dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT
echo "collision pass, $(git -C "$ROOT" rev-parse --short HEAD)$(git -C "$ROOT" diff --quiet HEAD -- src || echo '+changes'), $BUILD_DIR"
for n in $SIZES; do
    valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out" "$BUILD_DIR/bench/collision_count" "$n" "$PASSES" 2>&1 |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p' | awk -v n="$n" -v p="$PASSES" '{ printf "%8d bubbles: %.0f instructions a pass\n", n, $1 / p }'
done
