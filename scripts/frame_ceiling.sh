#!/bin/sh
# The frame rate a player sees against what this machine can draw at all.
#
# Under Xvfb, Mesa's llvmpipe draws on the CPU, so the frame rate in the
# game's title says as much about the machine as about the game. The
# yardstick is frame-ceiling: a window with the game's settings that draws
# only what no frame of the game can skip (the background slice and the
# minimap's background). This script builds it from the shared tools
# directory beside the repository (../shared/tools/frame-ceiling.cpp; the
# file is not part of the project, so it is compiled from there into the
# build tree, or from CEILING_SOURCE), builds the game, starts one Xvfb
# server, and in it:
#
#   1. starts the game (and the BEFORE build too, when given);
#   2. for each world size, reads the "FPS: " title of each game for
#      RUN_SECONDS and runs frame-ceiling for as long, alternating
#      game, ceiling, other game, ceiling, ROUNDS times; only the one
#      being measured runs, the others are stopped (SIGSTOP) meanwhile;
#   3. prints every run, each game's mean, the ceiling's mean and the ratio.
#
# World sizes, reached as a player would where a player can:
#   250    the start, once the logo has faded;
#   2316   ten "More bubbles" purchases: F4 held (money and unlocks), one
#          "Cat" bought and put down, then the row clicked ten times;
#   10000  beyond what F4's money can buy (the price passes $10^9 after
#          3,618 bubbles): the bubble target is set with gdb in the running
#          game (its main's `state`), so the game must carry debug
#          information (RelWithDebInfo, the default build type).
#
# Usage:  scripts/frame_ceiling.sh
# Environment:
#   BUILD_DIR       the game's build tree (default build/)
#   BEFORE          another game executable to alternate with, e.g.
#                   /work/before/whiskerfoam; BEFORE_RESOURCES its
#                   resources (default: beside it)
#   SIZES           world sizes to measure (default "250 2316 10000")
#   RUN_SECONDS     length of each run (default 5)
#   ROUNDS          alternations per size (default 2)
#   CEILING_SOURCE  frame-ceiling.cpp (default ../shared/tools/ beside the
#                   repository)
# The figures move with whatever else the machine does: report `uptime`
# with them (printed at the start of every size) and compare only ratios
# from one sitting.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
CEILING_SOURCE=${CEILING_SOURCE:-$ROOT/../shared/tools/frame-ceiling.cpp}
BEFORE=${BEFORE:-}
SIZES=${SIZES:-"250 2316 10000"}
RUN_SECONDS=${RUN_SECONDS:-5}
ROUNDS=${ROUNDS:-2}
PROBE="$ROOT/tests/e2e/play_probe.py"
# When this runs with GALLIUM_NOOP=1, the games and frame-ceiling run
# without the noop driver's threaded context, which writes into SFML's
# vertex arrays (scripts/noop_guard.sh).
. "$ROOT/scripts/noop_guard.sh"
wf_noop_guard

fail() {
    echo "frame_ceiling: $*" >&2
    exit 1
}

[ -f "$CEILING_SOURCE" ] || fail "no frame-ceiling source at $CEILING_SOURCE (set CEILING_SOURCE)"
for tool in Xvfb xdotool xprop import gdb python3 pkg-config; do
    command -v "$tool" > /dev/null || fail "$tool is needed"
done

if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD_DIR" -j "${JOBS:-2}" --target whiskerfoam wf_resources
# shellcheck disable=SC2046
g++ -O2 "$CEILING_SOURCE" -o "$BUILD_DIR/frame-ceiling" $(pkg-config --cflags --libs sfml-graphics)
CEILING="$BUILD_DIR/frame-ceiling"
CEILING_RESOURCES="$BUILD_DIR/resources"

TMP=$(mktemp -d "${TMPDIR:-/tmp}/wf_ceiling.XXXXXX")
XVFB_PID=
GAME_PIDS=
cleanup() {
    xdotool keyup F4 2> /dev/null || true
    for pid in $GAME_PIDS; do
        kill -CONT "$pid" 2> /dev/null || true
        kill -KILL "$pid" 2> /dev/null || true
    done
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2> /dev/null || true
    rm -rf "$TMP"
}
trap cleanup EXIT INT TERM

# One X server for everything, on the first free display.
Xvfb -displayfd 9 -screen 0 1366x768x24 -noreset -nolisten tcp 9> "$TMP/display" > /dev/null 2>&1 &
XVFB_PID=$!
n=0
until [ -s "$TMP/display" ]; do
    [ "$n" -lt 100 ] || fail "Xvfb did not start"
    sleep 0.1
    n=$((n + 1))
done
DISPLAY=:$(cat "$TMP/display")
export DISPLAY

fps_windows() {
    xdotool search --name '^FPS: ' 2> /dev/null | sort || true
}

# start_game NAME EXECUTABLE RESOURCES: runs it in a directory of its own
# and waits for its first frame; sets <NAME>_PID and <NAME>_WINDOW.
start_game() {
    mkdir -p "$TMP/$1"
    ln -s "$3" "$TMP/$1/resources"
    known=$(fps_windows)
    (cd "$TMP/$1" && ALSOFT_DRIVERS=null exec "$2" > "$TMP/$1.out" 2>&1) &
    pid=$!
    GAME_PIDS="$GAME_PIDS $pid"
    n=0
    window=
    while [ -z "$window" ]; do
        [ "$n" -lt 600 ] || fail "$1 showed no frame within 60 s"
        kill -0 "$pid" 2> /dev/null || fail "$1 exited: $(cat "$TMP/$1.out")"
        sleep 0.1
        n=$((n + 1))
        window=$(fps_windows | while read -r w; do
            echo "$known" | grep -qx "$w" || echo "$w"
        done | head -n 1)
    done
    eval "$1_PID=$pid; $1_WINDOW=$window"
}

# resume NAME / pause NAME: only the game being measured or driven runs.
resume() {
    eval "kill -CONT \$$1_PID"
    eval "xdotool windowraise \$$1_WINDOW"
    xdotool mousemove 683 740
}
pause() {
    eval "kill -STOP \$$1_PID"
}

title_fps() {
    eval "xdotool getwindowname \$$1_WINDOW" | sed -n 's/^FPS: //p'
}

# Every title the game sets while it runs for RUN_SECONDS, read by one
# xprop that listens for the changes: frames over the sum of their times.
# The first line xprop prints is the title it found, a frame from before.
# Reading the title by starting a program every quarter second slowed the
# very frames it read (by about a sixth under llvmpipe on two cores), and
# frame-ceiling counts its frames undisturbed.
measure_game() {
    resume "$1"
    sleep 1.5 # the first frame after the pause is as long as the pause
    eval "window=\$$1_WINDOW"
    timeout "$RUN_SECONDS" xprop -spy -id "$window" WM_NAME 2> /dev/null |
        sed -n 's/^WM_NAME(STRING) = "FPS: \(.*\)"$/\1/p' |
        awk 'NR > 1 && $1 > 0 { n++; t += 1 / $1 } END { if (n) printf "%.1f\n", n / t }'
    pause "$1"
}

measure_ceiling() {
    "$CEILING" "$CEILING_RESOURCES" "$RUN_SECONDS" 2> /dev/null
}

# How long to wait for four frames of the game, at least 0.3 s.
four_frames() {
    title_fps "$1" | awk '{ w = ($1 > 0) ? 4 / $1 : 2; if (w < 0.3) w = 0.3; if (w > 5) w = 5; print w }'
}

# gdb_main NAME COMMAND: a gdb command run in the frame of the game's main.
gdb_main() {
    eval "pid=\$$1_PID"
    gdb -p "$pid" -batch -ex 'frame function main' -ex "$2" 2> /dev/null
}

bubble_target() {
    gdb_main "$1" 'print state.targetBubbleCount' | sed -n 's/^\$[0-9]* = //p'
}

# The bubble targets after 0, 1, 2 ... "More bubbles" purchases (x 1.25,
# truncated).
TARGETS="250 312 390 487 608 760 950 1187 1483 1853 2316 2895 3618"
purchases_made() {
    echo "$TARGETS" | tr ' ' '\n' | awk -v t="$1" '$1 == t { print NR - 1; found = 1 } END { if (!found) print -1 }'
}

menu_rows() {
    import -window root -depth 8 "ppm:$TMP/shot.ppm"
    python3 "$PROBE" menu "$TMP/shot.ppm" | awk '{ print $3 }'
}

click_row() {
    set -- "$1" $(python3 "$PROBE" button "$TMP/shot.ppm" "$2")
    [ "$2" -ge 0 ] || fail "no Menu window to click"
    xdotool mousemove "$2" "$3"
    sleep "$(four_frames "$1")"
    xdotool click 1
    sleep "$(four_frames "$1")"
}

wait_rows() {
    n=0
    until [ "$(menu_rows)" -eq "$2" ]; do
        [ "$n" -lt 60 ] || fail "$1: the Menu did not reach $2 rows"
        sleep 0.5
        n=$((n + 1))
    done
}

# Ten "More bubbles" purchases, as a player with F4 held makes them.
drive_to_2316() {
    resume "$1"
    xdotool keydown F4
    wait_rows "$1" 2             # "Longer combo", "Cat"
    click_row "$1" 1             # buy a cat: it hangs under the pointer
    xdotool mousemove 400 420
    sleep 1
    xdotool click 1              # put it down
    wait_rows "$1" 3             # "More bubbles" joins as the second row
    made=0
    while [ "$made" -lt 10 ]; do
        i=$made
        while [ "$i" -lt 10 ]; do
            menu_rows > /dev/null
            click_row "$1" 1
            i=$((i + 1))
        done
        made=$(purchases_made "$(bubble_target "$1")")
        [ "$made" -ge 0 ] || fail "$1: the bubble target is none of the purchases' values"
    done
    xdotool keyup F4
    [ "$(bubble_target "$1")" -eq 2316 ] || fail "$1: overshot 2316 bubbles"
    pause "$1"
}

set_bubbles() {
    resume "$1"
    # gdb now and then came back without the value (once, for the second
    # game at 10,000 bubbles): try again.
    tries=0
    until [ "$(bubble_target "$1")" = "$2" ]; do
        [ "$tries" -lt 5 ] || fail "$1: could not set the bubble target"
        gdb_main "$1" "set var state.targetBubbleCount = $2" > /dev/null || true
        tries=$((tries + 1))
    done
    sleep 2
    pause "$1"
}

GAMES=after
start_game after "$BUILD_DIR/whiskerfoam" "$BUILD_DIR/resources"
pause after
if [ -n "$BEFORE" ]; then
    start_game before "$BEFORE" "${BEFORE_RESOURCES:-$(dirname "$BEFORE")/resources}"
    pause before
    GAMES="after before"
fi

echo "frame-ceiling against the game, $RUN_SECONDS s runs, $ROUNDS rounds; $(nproc) cores"
for size in $SIZES; do
    for game in $GAMES; do
        case $size in
            250) resume "$game"; sleep 4; pause "$game" ;; # past the logo
            2316) drive_to_2316 "$game" ;;
            *) set_bubbles "$game" "$size" ;;
        esac
    done
    echo "== $size bubbles; $(uptime)"
    : > "$TMP/runs"
    round=1
    while [ "$round" -le "$ROUNDS" ]; do
        for game in $GAMES; do
            rate=$(measure_game "$game")
            echo "$game $rate" >> "$TMP/runs"
            echo "  $game: $rate fps"
            rate=$(measure_ceiling)
            echo "ceiling $rate" >> "$TMP/runs"
            echo "  frame-ceiling: $rate fps"
        done
        round=$((round + 1))
    done
    awk -v size="$size" '
        { s[$1] += $2; n[$1]++ }
        END {
            c = s["ceiling"] / n["ceiling"]
            for (g in n) if (g != "ceiling")
                printf "  %s bubbles: %s %.1f fps, frame-ceiling %.1f fps, ratio %.2f\n", size, g, s[g] / n[g], c, s[g] / n[g] / c
        }' "$TMP/runs"
done
echo "done; $(uptime)"
