#!/bin/sh
# Installs what is missing, checks the layout of the C++, builds
# everything and runs every test: the normal build (unit, GL,
# end-to-end), a sanitizer build of the unit and GL tests, and a short
# fuzzing run. Everything runs under a virtual X server; sound goes to
# OpenAL's null output unless a test records it.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
JOBS=${JOBS:-$(nproc)}
"$ROOT/scripts/setup.sh"

# First, as it builds nothing and takes about two seconds.
"$ROOT/scripts/format.sh" --check

cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWF_WERROR=ON
cmake --build "$ROOT/build" -j "$JOBS"

cmake -S "$ROOT" -B "$ROOT/build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DWF_SANITIZE=ON -DWF_GAME=OFF -DWF_BENCH=OFF -DWF_WERROR=ON
cmake --build "$ROOT/build-sanitize" -j "$JOBS"

run_ctest() {
    xvfb-run -a -s "-screen 0 1366x768x24 -noreset" \
        ctest --test-dir "$1" --output-on-failure -j "$JOBS"
}
run_ctest "$ROOT/build"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 run_ctest "$ROOT/build-sanitize"

# A short libFuzzer run (clang, sanitizers on) over the asset loading the
# game does itself: the file checks, the font and the MP3 music.
JOBS="$JOBS" "$ROOT/scripts/fuzz.sh" "${WF_FUZZ_SECONDS:-20}"
echo "All tests passed."
