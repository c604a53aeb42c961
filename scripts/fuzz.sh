#!/bin/sh
# Builds the libFuzzer targets of fuzz/ with clang (address and undefined
# behaviour sanitizers on) in build-fuzz and runs each one for a while on
# seeds cut from the generated resources. A crash, a leak, a timeout or a
# sanitizer report fails the run and leaves the input in
# build-fuzz/fuzz-artifacts/.
#
# Leaks are checked with LeakSanitizer, after every input and at exit. What
# the platform's libraries keep until exit is not counted because the targets
# never unload a library (tests/leakcheck/KeepLibrariesLoaded.cpp): Mesa's
# driver would otherwise be unloaded before the check at exit, and a block it
# keeps would read as leaked with a stack too short to name the driver in a
# suppressions file. Anything nothing points to any more is still reported.
#
#   scripts/fuzz.sh [SECONDS]      each target runs SECONDS (default 20)
#
# The corpus each target grows is kept in build-fuzz/fuzz-corpus/ and
# picked up again by the next run.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
SECONDS_EACH=${1:-${WF_FUZZ_SECONDS:-20}}
BUILD=${WF_FUZZ_BUILD:-$ROOT/build-fuzz}
JOBS=${JOBS:-$(nproc)}
TARGETS="asset_check_fuzz font_fuzz mp3_fuzz"

# The font target uploads glyphs through a real GL context.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1366x768x24" sh "$0" "$@"
fi

mkdir -p "$BUILD"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DWF_FUZZ=ON -DWF_GAME=OFF -DWF_BENCH=OFF > "$BUILD/fuzz-configure.log" 2>&1 ||
    { cat "$BUILD/fuzz-configure.log"; exit 1; }
cmake --build "$BUILD" -j "$JOBS" --target $TARGETS wf_resources

RES="$BUILD/resources"
SEEDS="$BUILD/fuzz-seeds"
CORPUS="$BUILD/fuzz-corpus"
ARTIFACTS="$BUILD/fuzz-artifacts"
rm -rf "$SEEDS"
mkdir -p "$SEEDS/font_fuzz" "$SEEDS/mp3_fuzz" "$SEEDS/asset_check_fuzz" "$ARTIFACTS"

cp "$RES/dailybubble.ttf" "$SEEDS/font_fuzz/"

# The music cut to its first 40 audio frames (about a second) without the
# encoder's information frame, whose frame count would call the cut short.
python3 - "$RES/hibiscus.mp3" "$SEEDS/mp3_fuzz/hibiscus-cut.mp3" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read()
def frame_length(at):
    h = int.from_bytes(data[at:at + 4], "big")
    assert h >> 21 == 0x7FF, "no MPEG frame at %d" % at
    bitrate = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320][(h >> 12) & 15] * 1000
    rate = [44100, 48000, 32000][(h >> 10) & 3]
    assert (h >> 19) & 3 == 3 and (h >> 17) & 3 == 1, "not MPEG-1 layer III"
    return 144 * bitrate // rate + ((h >> 9) & 1)
at = 0
if data[0:3] == b"ID3":
    at = 10 + ((data[6] & 0x7F) << 21 | (data[7] & 0x7F) << 14 | (data[8] & 0x7F) << 7 | (data[9] & 0x7F))
first = frame_length(at)
if b"Xing" in data[at:at + first] or b"Info" in data[at:at + first]:
    at += first
start = at
for _ in range(40):
    at += frame_length(at)
open(sys.argv[2], "wb").write(data[start:at])
EOF

# The structural checks: first byte picks the kind (png, wav, ogg, mp3, ttf).
add_check_seed() {
    { printf "\\$(printf '%03o' "$1")"; cat "$2"; } > "$SEEDS/asset_check_fuzz/$(basename "$2")"
}
add_check_seed 0 "$RES/particle.png"
add_check_seed 1 "$RES/pop.wav"
add_check_seed 2 "$RES/buy.ogg"
add_check_seed 3 "$SEEDS/mp3_fuzz/hibiscus-cut.mp3"
add_check_seed 4 "$RES/dailybubble.ttf"

. "$ROOT/scripts/leak_options.sh"
failed=""
for target in $TARGETS; do
    mkdir -p "$CORPUS/$target"
    log="$BUILD/$target.log"
    echo "== $target: $SECONDS_EACH s"
    if ALSOFT_DRIVERS=null ASAN_OPTIONS="$WF_ASAN_OPTIONS" "$BUILD/fuzz/$target" \
        -max_total_time="$SECONDS_EACH" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$ARTIFACTS/$target-" "$CORPUS/$target" "$SEEDS/$target" > "$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
        units=$(ls "$CORPUS/$target" | wc -l)
        echo "   ${runs:-?} runs in ${secs:-?} s, corpus of $units inputs, no crash"
    else
        echo "   FAILED; the end of $log:"
        tail -40 "$log" | sed 's/^/   /'
        failed="$failed $target"
    fi
done

if [ -n "$failed" ]; then
    echo "Fuzzing found problems in:$failed (inputs in $ARTIFACTS)"
    exit 1
fi
echo "Fuzzing found nothing."
