#!/bin/sh
# Builds the benchmarks in a Release tree and runs them under a virtual X
# server (the GL ones need a display, the frame benchmarks the game's font
# and images), writing each one's results as JSON beside it:
# <build>/bench/<name>.json. Then draws docs/frame-cost.png from the frame
# benchmark's results.
#
#   scripts/bench.sh                 every bench/*_bench.cpp, then start-up
#   scripts/bench.sh frame_bench     only the named ones
#   scripts/bench.sh startup         only the start-up time
#
# BUILD_DIR picks the tree (default build-bench/, a Release tree of its
# own, so that benchmarking does not rebuild the test trees); BENCH_ARGS
# is passed to every benchmark (e.g. BENCH_ARGS=--benchmark_filter=Loaded);
# BASELINE names an earlier frame_bench JSON to draw beside the new curve.
#
# Start-up: the game is started five times, each in a virtual X server of
# its own, and the time from starting it until its title reads "FPS: "
# (the end of the first frame) is written to <build>/bench/startup.txt.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
# GALLIUM_NOOP=1 measures with a GPU that costs nothing; its threaded
# context would write into the client vertex arrays SFML draws from
# (scripts/noop_guard.sh).
. "$ROOT/scripts/noop_guard.sh"
wf_noop_guard
BUILD_DIR=${BUILD_DIR:-$ROOT/build-bench}
JOBS=${JOBS:-2}
"$ROOT/scripts/setup.sh"

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWF_BENCH=ON
if [ "$#" -eq 0 ]; then
    set --
    for source in "$ROOT"/bench/*_bench.cpp; do
        set -- "$@" "$(basename "$source" .cpp)"
    done
    set -- "$@" startup
fi
benches=""
startup=no
for name in "$@"; do
    if [ "$name" = startup ]; then startup=yes; else benches="$benches $name"; fi
done
# The resources the frame benchmarks load are generated with the game.
# shellcheck disable=SC2086
cmake --build "$BUILD_DIR" -j "$JOBS" --target wf_resources whiskerfoam $benches

OUT="$BUILD_DIR/bench"
mkdir -p "$OUT"
lscpu | sed -n 's/^Model name: *//p' > "$OUT/machine.txt"
echo "$(nproc) cores" >> "$OUT/machine.txt"

for name in $benches; do
    echo "== $name"
    # shellcheck disable=SC2086
    (cd "$BUILD_DIR" && WF_BINARY_DIR="$BUILD_DIR" ALSOFT_DRIVERS=null \
        xvfb-run -a -s "-screen 0 1366x768x24" \
        "$OUT/$name" --benchmark_out="$OUT/$name.json" --benchmark_out_format=json ${BENCH_ARGS:-})
done

if [ "$startup" = yes ]; then
    echo "== startup"
    : > "$OUT/startup.txt"
    for run in 1 2 3 4 5; do
        # shellcheck disable=SC2016
        (cd "$BUILD_DIR" && xvfb-run -a -s "-screen 0 1366x768x24" sh -c '
            start=$(date +%s%N)
            ALSOFT_DRIVERS=null ./whiskerfoam >/dev/null 2>&1 &
            game=$!
            until xdotool search --name "^FPS: " >/dev/null 2>&1; do
                kill -0 "$game" 2>/dev/null || { echo "the game ended before its first frame" >&2; exit 1; }
                sleep 0.005
            done
            end=$(date +%s%N)
            kill "$game"
            wait "$game" 2>/dev/null
            echo "start-up to first frame: $(( (end - start) / 1000000 )) ms"') | tee -a "$OUT/startup.txt"
    done
fi

if [ -f "$OUT/frame_bench.json" ]; then
    if [ -n "${BASELINE:-}" ]; then
        /usr/bin/python3 "$ROOT/scripts/plot_bench.py" "$OUT/frame_bench.json" "$ROOT/docs/frame-cost.png" \
            --baseline "$BASELINE" --label "after" --baseline-label "before"
    else
        /usr/bin/python3 "$ROOT/scripts/plot_bench.py" "$OUT/frame_bench.json" "$ROOT/docs/frame-cost.png"
    fi
fi
