#!/bin/sh
# Builds the benchmarks in a Release tree and runs them under a virtual X
# server (the GL ones need a display, the frame benchmarks the game's font
# and images), writing each one's results as JSON beside it:
# <build>/bench/<name>.json. Then draws docs/frame-cost.png from the frame
# benchmark's results.
#
#   scripts/bench.sh                 every bench/*_bench.cpp
#   scripts/bench.sh frame_bench     only the named ones
#
# BUILD_DIR picks the tree (default build/); BENCH_ARGS is passed to every
# benchmark (e.g. BENCH_ARGS=--benchmark_filter=Loaded).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
JOBS=${JOBS:-2}
"$ROOT/scripts/setup.sh"

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWF_BENCH=ON
if [ "$#" -eq 0 ]; then
    set --
    for source in "$ROOT"/bench/*_bench.cpp; do
        set -- "$@" "$(basename "$source" .cpp)"
    done
fi
# The resources the frame benchmarks load are generated with the game.
cmake --build "$BUILD_DIR" -j "$JOBS" --target wf_resources "$@"

OUT="$BUILD_DIR/bench"
mkdir -p "$OUT"
lscpu | sed -n 's/^Model name: *//p' > "$OUT/machine.txt"
echo "$(nproc) cores" >> "$OUT/machine.txt"

for name in "$@"; do
    echo "== $name"
    # shellcheck disable=SC2086
    (cd "$BUILD_DIR" && WF_BINARY_DIR="$BUILD_DIR" ALSOFT_DRIVERS=null \
        xvfb-run -a -s "-screen 0 1366x768x24" \
        "$OUT/$name" --benchmark_out="$OUT/$name.json" --benchmark_out_format=json ${BENCH_ARGS:-})
done

if [ -f "$OUT/frame_bench.json" ]; then
    /usr/bin/python3 "$ROOT/scripts/plot_bench.py" "$OUT/frame_bench.json" "$ROOT/docs/frame-cost.png"
fi
