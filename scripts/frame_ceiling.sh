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
#          information: it is built as scripts/play.sh builds it (Release,
#          -O3) with -g added, in the build tree scripts/live_frame.sh
#          uses. Until 2026-12-18 it was built RelWithDebInfo (-O2) in
#          build/.
#
# Usage:  scripts/frame_ceiling.sh
# Environment:
#   BUILD_DIR       the game's build tree (default build-live/tree)
#   BEFORE          another game executable to alternate with, e.g.
#                   /work/before/whiskerfoam; BEFORE_RESOURCES its
#                   resources (default: beside it)
#   SIZES           world sizes to measure (default "250 2316 10000")
#   RUN_SECONDS     length of each run (default 5)
#   RESUME_SETTLE   seconds a game runs after each pause before it is
#                   measured (default 6; see resume_to_measure in
#                   live_lib.sh)
#   ROUNDS          alternations per size (default 2)
#   CEILING_SOURCE  frame-ceiling.cpp (default ../shared/tools/ beside the
#                   repository)
# The figures move with whatever else the machine does: report `uptime`
# with them (printed at the start of every size) and compare only ratios
# from one sitting.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-live/tree}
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

LIVE_NAME=frame_ceiling
# shellcheck source=scripts/live_lib.sh
. "$ROOT/scripts/live_lib.sh"

[ -f "$CEILING_SOURCE" ] || fail "no frame-ceiling source at $CEILING_SOURCE (set CEILING_SOURCE)"
for tool in Xvfb xdotool xprop import gdb python3 pkg-config; do
    command -v "$tool" > /dev/null || fail "$tool is needed"
done

build_game "$ROOT" "$BUILD_DIR" "${JOBS:-2}"
# shellcheck disable=SC2046
g++ -O2 "$CEILING_SOURCE" -o "$BUILD_DIR/frame-ceiling" $(pkg-config --cflags --libs sfml-graphics)
CEILING="$BUILD_DIR/frame-ceiling"
CEILING_RESOURCES="$BUILD_DIR/resources"

live_start_xvfb

measure_game() {
    resume_to_measure "$1"
    spy_titles "$1" "$RUN_SECONDS" | mean_fps
    pause "$1"
}

measure_ceiling() {
    "$CEILING" "$CEILING_RESOURCES" "$RUN_SECONDS" 2> /dev/null
}

# The bubble targets after 0, 1, 2 ... "More bubbles" purchases (x 1.25,
# truncated).
TARGETS="250 312 390 487 608 760 950 1187 1483 1853 2316 2895 3618"
purchases_made() {
    echo "$TARGETS" | tr ' ' '\n' | awk -v t="$1" '$1 == t { print NR - 1; found = 1 } END { if (!found) print -1 }'
}

menu_rows() {
    import -window root -depth 8 "ppm:$LIVE_TMP/shot.ppm"
    python3 "$PROBE" menu "$LIVE_TMP/shot.ppm" | awk '{ print $3 }'
}

click_row() {
    set -- "$1" $(python3 "$PROBE" button "$LIVE_TMP/shot.ppm" "$2")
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
    : > "$LIVE_TMP/runs"
    round=1
    while [ "$round" -le "$ROUNDS" ]; do
        for game in $GAMES; do
            rate=$(measure_game "$game")
            echo "$game $rate" >> "$LIVE_TMP/runs"
            echo "  $game: $rate fps"
            rate=$(measure_ceiling)
            echo "ceiling $rate" >> "$LIVE_TMP/runs"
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
        }' "$LIVE_TMP/runs"
done
echo "done; $(uptime)"
