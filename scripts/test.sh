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
# Leaks are checked here too. The GL driver's own blocks are not reported
# because these programs keep every library loaded to the end
# (tests/leakcheck/KeepLibrariesLoaded.cpp says why).
#
# LeakSanitizer's tracer, which stops the program's threads for the check at
# exit, can die ("LeakSanitizer has encountered a fatal error"): a fault of
# the tool, not a finding. The one cause found, a misread block of
# thread-local storage, is turned off in leak_options.sh; should another
# strike, and only when every failure is that one, the failed tests run once
# more. A leak report or any other failure ends the run as it is.
. "$ROOT/scripts/leak_options.sh"
export ASAN_OPTIONS="$WF_ASAN_OPTIONS" UBSAN_OPTIONS=print_stacktrace=1
san_log="$ROOT/build-sanitize/ctest-output.log"
san_status=0
run_ctest "$ROOT/build-sanitize" > "$san_log" 2>&1 || san_status=$?
cat "$san_log"
if [ "$san_status" -ne 0 ]; then
    failures=$(grep -c '\*\*\*Failed\|\*\*\*Exception\|\*\*\*Timeout' "$san_log" || true)
    tracer=$(grep -c 'LeakSanitizer has encountered a fatal error' "$san_log" || true)
    if [ "$failures" -gt 0 ] && [ "$failures" -eq "$tracer" ] && ! grep -q 'detected memory leaks' "$san_log"; then
        echo "LeakSanitizer's tracer crashed in $tracer test(s); running them once more."
        xvfb-run -a -s "-screen 0 1366x768x24 -noreset" \
            ctest --test-dir "$ROOT/build-sanitize" --rerun-failed --output-on-failure
    else
        exit "$san_status"
    fi
fi
unset ASAN_OPTIONS UBSAN_OPTIONS

# A short libFuzzer run (clang, sanitizers on) over the asset loading the
# game does itself: the file checks, the font and the MP3 music.
JOBS="$JOBS" "$ROOT/scripts/fuzz.sh" "${WF_FUZZ_SECONDS:-20}"
echo "All tests passed."
