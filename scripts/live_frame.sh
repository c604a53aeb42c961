#!/bin/sh
# The game a player runs, as it grows: the title's frame rate and the main
# thread's CPU time per frame of the live executable, NOW against BEFORE,
# alternated in one sitting.
#
# With DRIVER=noop (the default) Mesa's noop driver (GALLIUM_NOOP=1) takes
# every GL call and draws nothing: what is left is the game's own CPU path,
# what a player with a GPU pays. With DRIVER=llvmpipe the picture is drawn
# on the CPU, by threads of Mesa's own, as for a player without a GPU; the
# frame rate as a share of what the machine can draw at all is
# scripts/frame_ceiling.sh's figure.
#
# One Xvfb server; both games run in it, each stopped (SIGSTOP) while the
# other is measured. For each world size, in rising order (bubbles are only
# ever added), the bubble target is set in both running games with gdb
# (so the games must carry debug information), then ROUNDS rounds measure
# each game for RUN_SECONDS, the one going first alternating from round to
# round, each RESUME_SETTLE seconds after it is resumed. A measurement
# counts the titles the game sets (one a frame) with one listening xprop, and
# reads utime + stime of the main thread (/proc/PID/task/PID/stat) just
# before and after: CPU ms per frame = CPU time / frames counted.
#
# Usage:  scripts/live_frame.sh [NOW [BEFORE]]
#   NOW, BEFORE  each an executable (its resources beside it) or a git
#                revision of this repository, built by the script from a
#                tree of its own under TREES; "tree" is the working tree
#                built in BUILD_DIR. NOW defaults to "tree"; without
#                BEFORE, NOW is measured alone. The script builds as
#                scripts/play.sh does (Release: -O3), with -g added for
#                gdb; until 2026-12-18 it built RelWithDebInfo (-O2).
# Environment:
#   DRIVER       noop (default) or llvmpipe
#   SIZES        world sizes (default "250 2316 10000 25000 50000")
#   ROUNDS       alternated pairs per size (default 3)
#   RUN_SECONDS  length of each measurement (default 5)
#   SETTLE       seconds after setting a size (default 3)
#   RESUME_SETTLE  seconds a game runs after each pause before it is
#                measured (default 6; see resume_to_measure in live_lib.sh)
#   KEEP_RUNNING 1: no game is ever paused; each runs all the time on a
#                core of its own (CORES, default "2 3", NOW's first), and
#                the runs still alternate. A paused game steps its world by
#                the whole pause when resumed (the time step is used
#                unchanged): at 50,000 bubbles nearly every bubble sinks
#                out and comes back at the top: after a pause of 17 s the
#                main thread took 2.4 times its steady time a frame for 2 s
#                and up to 1.4 times for the 28 s after (one-second
#                windows, 2027-01-04).
#                Each game then measures beside the other one running, as
#                a player's game runs beside other programs.
#   BUILD_DIR    the working tree's build (default build-live/tree)
#   TREES        where revisions are unpacked and built (default build-live/)
#   JOBS         build jobs (default 2)
#   NOW_GDB, BEFORE_GDB  a gdb command run once in that game's main after
#                its first frame, e.g. to compare two settings of one
#                executable: NOW_GDB="set var 'wf::(anonymous
#                namespace)::currentStrategy' = 0"
# Ends the games with SIGKILL; their exit status is no part of the figures.
# Report `uptime` with the figures (printed at the start of every size) and
# compare only ratios from one sitting.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-live/tree}
TREES=${TREES:-$ROOT/build-live}
DRIVER=${DRIVER:-noop}
SIZES=${SIZES:-"250 2316 10000 25000 50000"}
ROUNDS=${ROUNDS:-3}
RUN_SECONDS=${RUN_SECONDS:-5}
SETTLE=${SETTLE:-3}
JOBS=${JOBS:-2}
KEEP_RUNNING=${KEEP_RUNNING:-0}
CORES=${CORES:-"2 3"}
NOW=${1:-tree}
BEFORE=${2:-}

LIVE_NAME=live_frame
# shellcheck source=scripts/live_lib.sh
. "$ROOT/scripts/live_lib.sh"

for tool in Xvfb xdotool xprop gdb glxinfo git cmake; do
    command -v "$tool" > /dev/null || fail "$tool is needed"
done
case $DRIVER in
    noop) GALLIUM_NOOP=1; export GALLIUM_NOOP ;;
    llvmpipe) unset GALLIUM_NOOP ;;
    *) fail "DRIVER is noop or llvmpipe, not $DRIVER" ;;
esac
# Without its threaded context: there the noop driver writes into the
# client vertex arrays SFML draws from (scripts/noop_guard.sh).
. "$ROOT/scripts/noop_guard.sh"
wf_noop_guard

# executable_of WHICH: the executable that "tree", an executable or a git
# revision names, built if need be.
executable_of() {
    if [ "$1" = tree ]; then
        build_game "$ROOT" "$BUILD_DIR" "$JOBS" > /dev/null
        echo "$BUILD_DIR/whiskerfoam"
    elif [ -f "$1" ] && [ -x "$1" ]; then
        echo "$1"
    else
        rev=$(git -C "$ROOT" rev-parse --verify -q "$1^{commit}") || fail "$1 is neither an executable nor a revision"
        tree="$TREES/$rev"
        if [ ! -f "$tree/src/CMakeLists.txt" ]; then
            mkdir -p "$tree/src"
            git -C "$ROOT" archive "$rev" | tar -x -C "$tree/src"
        fi
        build_game "$tree/src" "$tree/release" "$JOBS" > /dev/null
        echo "$tree/release/whiskerfoam"
    fi
}

describe() {
    case $1 in
        tree) echo "working tree $(git -C "$ROOT" rev-parse --short HEAD)$(git -C "$ROOT" diff --quiet HEAD || echo '+changes')" ;;
        *) if [ -x "$1" ] && [ -f "$1" ]; then echo "$1"; else git -C "$ROOT" rev-parse --short "$1"; fi ;;
    esac
}

NOW_EXE=$(executable_of "$NOW")
GAMES=now
if [ -n "$BEFORE" ]; then
    BEFORE_EXE=$(executable_of "$BEFORE")
    GAMES="now before"
fi

live_start_xvfb
renderer=$(glxinfo -B 2> /dev/null | sed -n 's/^ *OpenGL renderer string: //p')
case $DRIVER in
    noop) echo "$renderer" | grep -q NOOP || fail "GALLIUM_NOOP=1 gave the renderer '$renderer', not NOOP" ;;
    llvmpipe) echo "$renderer" | grep -q llvmpipe || fail "the renderer is '$renderer', not llvmpipe" ;;
esac

CLK_TCK=$(getconf CLK_TCK)
# utime + stime of the game's main thread, in clock ticks. The thread's
# name may hold spaces: the fields are counted after its closing bracket.
main_thread_ticks() {
    eval "pid=\$$1_PID"
    sed 's/^.*) //' "/proc/$pid/task/$pid/stat" | awk '{ print $12 + $13 }'
}

# measure NAME: "fps frames ms-per-frame" of one run.
measure() {
    resume_to_measure "$1"
    before_ticks=$(main_thread_ticks "$1")
    spy_titles "$1" "$RUN_SECONDS" > "$LIVE_TMP/titles"
    after_ticks=$(main_thread_ticks "$1")
    pause "$1"
    fps=$(mean_fps < "$LIVE_TMP/titles")
    frames=$(wc -l < "$LIVE_TMP/titles")
    [ "$frames" -gt 0 ] || fail "$1 set no title in $RUN_SECONDS s"
    echo "$fps $frames $(((after_ticks - before_ticks) * 1000000 / CLK_TCK / frames))" |
        awk '{ printf "%s %d %.3f\n", $1, $2, $3 / 1000 }'
}

if [ "$KEEP_RUNNING" = 1 ]; then
    [ "$(echo "$CORES" | wc -w)" -ge 2 ] || fail "KEEP_RUNNING needs two CORES, not '$CORES'"
    # Pausing and resuming become no-ops; a game that is gone still fails.
    pause() { :; }
    resume() {
        eval "pid=\$$1_PID"
        kill -0 "$pid" 2> /dev/null || fail "$1 is gone: $(tail -n 5 "$LIVE_TMP/$1.out")"
    }
    resume_to_measure() { resume "$1"; }
fi
# pin NAME INDEX: every thread of the game on the INDEXth of CORES.
pin() {
    [ "$KEEP_RUNNING" = 1 ] || return 0
    eval "pid=\$$1_PID"
    core=$(echo "$CORES" | awk -v i="$2" '{ print $i }')
    taskset -a -p -c "$core" "$pid" > /dev/null || fail "could not pin $1 to core $core"
}

start_game now "$NOW_EXE" "$(dirname "$NOW_EXE")/resources"
pin now 1
pause now
echo "NOW:    $(describe "$NOW") ($NOW_EXE)${NOW_GDB:+; gdb: $NOW_GDB}"
if [ -n "$BEFORE" ]; then
    start_game before "$BEFORE_EXE" "$(dirname "$BEFORE_EXE")/resources"
    pin before 2
    pause before
    echo "BEFORE: $(describe "$BEFORE") ($BEFORE_EXE)${BEFORE_GDB:+; gdb: $BEFORE_GDB}"
fi
echo "renderer: $renderer; $RUN_SECONDS s runs, $ROUNDS rounds; $(nproc) cores; $(sed -n 's/^model name\t*: //p' /proc/cpuinfo | head -n 1)$([ "$KEEP_RUNNING" = 1 ] && echo "; both running, on cores $CORES")"

# Past the logo's fade first, and inside the frame loop for gdb (a game
# stopped by gdb during start-up died once; why was not looked into).
for game in $GAMES; do
    resume "$game"
    sleep 4
    case $game in
        now) command=${NOW_GDB:-} ;;
        *) command=${BEFORE_GDB:-} ;;
    esac
    if [ -n "$command" ]; then
        gdb_main "$game" "$command" > /dev/null || fail "$game: gdb could not run: $command"
    fi
    pause "$game"
done

: > "$LIVE_TMP/runs"
echo "size round game fps frames ms_per_frame"
for size in $(echo "$SIZES" | tr ' ' '\n' | sort -n); do
    if [ "$size" != 250 ]; then
        for game in $GAMES; do
            set_bubbles "$game" "$size"
        done
    fi
    echo "# $size bubbles; $(uptime)"
    round=1
    while [ "$round" -le "$ROUNDS" ]; do
        order=$GAMES
        [ $((round % 2)) -eq 0 ] && [ -n "$BEFORE" ] && order="before now"
        for game in $order; do
            run=$(measure "$game")
            echo "$size $round $game $run" | tee -a "$LIVE_TMP/runs"
        done
        round=$((round + 1))
    done
done

# Medians per size and game; NOW / BEFORE as the ratio of the medians and
# as the median of the rounds' own ratios (each round is one pair).
echo
echo "medians ($DRIVER):"
awk -v paired="$BEFORE" '
    function median(list,    n, a, i, j, t) {
        n = split(list, a, " ")
        for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    {
        if (!($1 in seen)) { seen[$1] = 1; sizes[++count] = $1 }
        fps[$1, $3] = fps[$1, $3] " " $4
        ms[$1, $3] = ms[$1, $3] " " $6
        at[$1, $2, $3] = $6
        fat[$1, $2, $3] = $4
        if ($2 > rounds[$1]) rounds[$1] = $2
    }
    END {
        if (paired == "") {
            printf "%8s %9s %9s\n", "bubbles", "fps", "ms/frame"
            for (i = 1; i <= count; i++) {
                s = sizes[i]
                printf "%8s %9.1f %9.3f\n", s, median(fps[s, "now"]), median(ms[s, "now"])
            }
            exit
        }
        printf "%8s %9s %9s %10s %10s %9s %9s %9s\n", "bubbles", "fps NOW", "fps BEF", "ms NOW", "ms BEF", "ms ratio", "pairs", "fps ratio"
        for (i = 1; i <= count; i++) {
            s = sizes[i]
            pairs = ""; fpairs = ""
            for (r = 1; r <= rounds[s]; r++) {
                pairs = pairs " " at[s, r, "now"] / at[s, r, "before"]
                fpairs = fpairs " " fat[s, r, "now"] / fat[s, r, "before"]
            }
            printf "%8s %9.1f %9.1f %10.3f %10.3f %9.2f %9.2f %9.2f\n", s, median(fps[s, "now"]), median(fps[s, "before"]),
                median(ms[s, "now"]), median(ms[s, "before"]), median(ms[s, "now"]) / median(ms[s, "before"]),
                median(pairs), median(fpairs)
        }
        print "ms ratio: NOW / BEFORE of the medians; pairs: the median of the rounds: NOW / BEFORE; fps ratio: likewise"
    }' "$LIVE_TMP/runs"
echo "done; $(uptime)"
