# shellcheck shell=sh
# Pieces shared by the scripts that measure the running game
# (frame_ceiling.sh, live_frame.sh): one Xvfb server, games started in
# directories of their own and stopped (SIGSTOP) while another is measured,
# the title's frame rate read by one listening xprop, and the world size set
# in the running game with gdb. Sourced, not run; POSIX sh.
#
# The sourcing script sets LIVE_NAME (the prefix of its error messages)
# and then calls live_start_xvfb. Every game started with start_game is
# killed on exit (it is not asked to close: its exit status is not part
# of any measurement).

fail() {
    echo "$LIVE_NAME: $*" >&2
    exit 1
}

LIVE_TMP=$(mktemp -d "${TMPDIR:-/tmp}/wf_live.XXXXXX")
XVFB_PID=
GAME_PIDS=
live_cleanup() {
    xdotool keyup F4 2> /dev/null || true
    for pid in $GAME_PIDS; do
        kill -CONT "$pid" 2> /dev/null || true
        kill -KILL "$pid" 2> /dev/null || true
    done
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2> /dev/null || true
    fi
    rm -rf "$LIVE_TMP"
}
trap live_cleanup EXIT INT TERM

# One X server for everything, on the first free display.
live_start_xvfb() {
    Xvfb -displayfd 9 -screen 0 1366x768x24 -noreset -nolisten tcp 9> "$LIVE_TMP/display" > /dev/null 2>&1 &
    XVFB_PID=$!
    n=0
    until [ -s "$LIVE_TMP/display" ]; do
        [ "$n" -lt 100 ] || fail "Xvfb did not start"
        sleep 0.1
        n=$((n + 1))
    done
    DISPLAY=:$(cat "$LIVE_TMP/display")
    export DISPLAY
}

fps_windows() {
    xdotool search --name '^FPS: ' 2> /dev/null | sort || true
}

# start_game NAME EXECUTABLE RESOURCES: runs it in a directory of its own
# and waits for its first frame; sets <NAME>_PID and <NAME>_WINDOW.
start_game() {
    mkdir -p "$LIVE_TMP/$1"
    ln -s "$3" "$LIVE_TMP/$1/resources"
    known=$(fps_windows)
    # A stopped game must not die of SIGHUP: when the shell that started
    # this script exits (it was run in the background), the kernel hangs up
    # a process group that is left with a stopped member: a game was lost
    # in three runs of four started that way (status 129 where it was read).
    (trap '' HUP && cd "$LIVE_TMP/$1" && ALSOFT_DRIVERS=null exec "$2" > "$LIVE_TMP/$1.out" 2>&1) &
    pid=$!
    GAME_PIDS="$GAME_PIDS $pid"
    n=0
    window=
    while [ -z "$window" ]; do
        [ "$n" -lt 600 ] || fail "$1 showed no frame within 60 s"
        kill -0 "$pid" 2> /dev/null || fail "$1 exited: $(cat "$LIVE_TMP/$1.out")"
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
    eval "pid=\$$1_PID"
    if ! kill -CONT "$pid" 2> /dev/null; then
        # The game is this shell's child: its status says how it ended.
        status=0
        wait "$pid" || status=$?
        fail "$1 is gone (status $status): $(tail -n 5 "$LIVE_TMP/$1.out")"
    fi
    eval "xdotool windowraise \$$1_WINDOW"
    xdotool mousemove 683 740
}
pause() {
    eval "kill -STOP \$$1_PID"
}

# resume_to_measure NAME: resumes the game and waits RESUME_SETTLE seconds
# (default 6) before it is measured. Its first frame after the pause is as
# long as the pause, and the game steps its world by that time unchanged:
# bubbles that sink out meanwhile come back at the top. At 50,000 bubbles
# a pause of 6.5 s left the main thread's time a frame at 1.3 to 4 times
# its steady value for 4 s, and one of 11.5 s for 3 s (one-second windows,
# 2027-01-04); measured 1.5 s after resuming, the game paused while the
# other one ran came out 15 to 30 % dearer than when it was measured twice
# in a row.
resume_to_measure() {
    resume "$1"
    sleep "${RESUME_SETTLE:-6}"
}

title_fps() {
    eval "xdotool getwindowname \$$1_WINDOW" | sed -n 's/^FPS: //p'
}

# spy_titles NAME SECONDS: every title the game sets (one a frame) for
# SECONDS, as the rates they carry, one a line, read by one xprop that
# listens for the changes. The first line xprop prints is the title it
# found, a frame from before, and is left out. Reading the title by
# starting a program every quarter second slowed the very frames it read
# (by about a sixth under llvmpipe on two cores).
spy_titles() {
    eval "window=\$$1_WINDOW"
    timeout "$2" xprop -spy -id "$window" WM_NAME 2> /dev/null |
        sed -n 's/^WM_NAME(STRING) = "FPS: \(.*\)"$/\1/p' | sed 1d
}

# Frames over the sum of their times, from spy_titles's lines.
mean_fps() {
    awk '$1 > 0 { n++; t += 1 / $1 } END { if (n) printf "%.1f\n", n / t }'
}

# How long to wait for four frames of the game, at least 0.3 s.
four_frames() {
    title_fps "$1" | awk '{ w = ($1 > 0) ? 4 / $1 : 2; if (w < 0.3) w = 0.3; if (w > 5) w = 5; print w }'
}

# build_game SOURCE BUILD JOBS: the game and its resources built as
# scripts/play.sh builds them (Release, -O3), with -g added so that
# gdb_main can find main's `state`.
build_game() {
    if [ ! -f "$2/CMakeCache.txt" ]; then
        cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g -DWF_BENCH=OFF
    fi
    cmake --build "$2" -j "$3" --target whiskerfoam wf_resources
}

# gdb_main NAME COMMAND: a gdb command run in the frame of the game's main
# (the game must carry debug information, as live_frame.sh and
# frame_ceiling.sh build it).
gdb_main() {
    eval "pid=\$$1_PID"
    gdb -p "$pid" -batch -ex 'frame function main' -ex "$2" 2> /dev/null
}

bubble_target() {
    gdb_main "$1" 'print state.targetBubbleCount' | sed -n 's/^\$[0-9]* = //p'
}

# set_bubbles NAME COUNT: the bubble target set in the running game, which
# tops its world up to it at once; then SETTLE seconds (default 2) for the
# new bubbles to fall into place.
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
    sleep "${SETTLE:-2}"
    pause "$1"
}
