# Helpers for the play-through tests: they start the real game on a virtual
# display of their own, drive it with xdotool like a player would, and look
# at screenshots by regions and colours (tests/e2e/play_probe.py).
#
# Environment (set by ctest): WF_GAME, the executable; WF_BINARY_DIR, the
# build tree with resources/; WF_SOURCE_DIR, the source tree. Built on
# lib.sh (sourced below): the game runs as wf_start starts it, with its pid
# in WF_PID and its working directory PLAY_TMP (WF_TMP).
#
# Usage: . "$(dirname "$0")/play_lib.sh"; play_own_display "$0" "$@";
#        play_setup; play_start; ...

# -noreset: the server would otherwise reset whenever its last client
# disconnects, and a screenshot taken during the reset fails.
WF_SCREEN="-screen 0 1366x768x24 -noreset"
PLAY_DIR=$(cd "$(dirname "$0")" && pwd)
. "$PLAY_DIR/lib.sh"
PLAY_PROBE="$PLAY_DIR/play_probe.py"

# Re-runs the calling script under its own virtual X server (tests may run
# in parallel, each with its own display).
play_own_display() {
    wf_own_display "$@"
}

play_fail() {
    if [ -n "${WF_TMP:-}" ] && [ -n "${PLAY_KEEP:-}" ]; then
        echo "screenshots kept in $WF_TMP" >&2
        WF_TMP=
    fi
    wf_fail "$@"
}

play_note() {
    wf_note "$@"
}

play_setup() {
    wf_require_game
    PLAY_TMP=$WF_TMP
    trap 'play_cleanup' EXIT INT TERM
    # The game reads resources/ from its working directory and writes the
    # GUI's settings file there: give it a directory of its own.
    ln -s "$WF_RESOURCES" "$PLAY_TMP/resources"
    # The backdrop at the camera's start, to tell the world from what is
    # drawn over it.
    convert "$WF_RESOURCES/background.png" -crop 1366x768+0+0 +repage -depth 8 \
        "ppm:$PLAY_TMP/background.ppm" || play_fail "cannot read the background image"
}

play_cleanup() {
    for key in F4 Left Right; do
        xdotool keyup "$key" 2>/dev/null
    done
    wf_cleanup
}

# Starts the game and waits (up to 60 s) until its first frame has been
# shown: the title turns into "FPS: ...".
play_start() {
    wf_start_window "$PLAY_TMP" '^FPS: ' 60 ALSOFT_DRIVERS=null ||
        play_fail "no frame shown within 60 s: $(cat "$PLAY_TMP/err.txt")"
}

# Quits with Escape and checks the game ends cleanly.
play_quit() {
    xdotool key Escape
    wf_wait_exit 20
    [ "$WF_STATUS" = 0 ] || play_fail "the game did not quit cleanly on Escape (status $WF_STATUS)"
}

# play_shot NAME: a screenshot of the whole screen as $PLAY_TMP/NAME.ppm.
play_shot() {
    import -window root -depth 8 "ppm:$PLAY_TMP/$1.ppm" || play_fail "screenshot $1 failed"
    echo "$PLAY_TMP/$1.ppm"
}

# play_shot_menu NAME: a screenshot once the "Menu" window is on screen (the
# GUI lays an auto-sizing window out unseen in its first frame).
play_shot_menu() {
    n=0
    while [ "$n" -lt 40 ]; do
        play_shot "$1" > /dev/null
        set -- "$1" $(play_probe menu "$1")
        [ "$2" -ge 0 ] && return 0
        set -- "$1"
        sleep 0.25
        n=$((n + 1))
    done
    play_fail "no Menu window on screen"
}

# play_probe COMMAND SHOT ARGS...: see play_probe.py.
play_probe() {
    command=$1
    shot=$2
    shift 2
    python3 "$PLAY_PROBE" "$command" "$PLAY_TMP/$shot.ppm" "$@"
}

# How much of the box around (X, Y) (HALF pixels each way) is not the
# backdrop: near 0 where only the world shows, near 1 under a cat or logo.
play_cover() {
    x=$2
    y=$3
    half=${4:-35}
    python3 "$PLAY_PROBE" unlike "$PLAY_TMP/$1.ppm" "$PLAY_TMP/background.ppm" \
        $((x - half)) $((y - half)) $((x + half)) $((y + half)) 24
}

# play_cover_box SHOT X0 Y0 X1 Y1: the same for any box.
play_cover_box() {
    python3 "$PLAY_PROBE" unlike "$PLAY_TMP/$1.ppm" "$PLAY_TMP/background.ppm" "$2" "$3" "$4" "$5" 24
}

# Float comparison for the probe's fractions: play_gt A B is true if A > B.
play_gt() {
    awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'
}

# play_until SECONDS COMMAND...: retries COMMAND every half second until it
# succeeds; false when time runs out. Frames can be slow on a loaded machine.
play_until() {
    limit=$(($1 * 2))
    shift
    n=0
    while [ "$n" -lt "$limit" ]; do
        "$@" && return 0
        sleep 0.5
        n=$((n + 1))
    done
    return 1
}

# play_grant: holds F4 (the developer grant of money and unlocks) until the
# Menu shows its two rows, "Longer combo" and "Cat", in the screenshot
# $PLAY_TMP/granted.ppm, then lets go.
play_grant() {
    xdotool keydown F4
    two_rows() {
        play_shot granted > /dev/null
        set -- $(play_probe menu granted)
        [ "$3" -eq 2 ]
    }
    play_until 10 two_rows || play_fail "holding F4 did not turn the menu into two rows"
    sleep 0.5
    xdotool keyup F4
}

# play_click_row ROW SHOT: clicks the ROW-th button of the Menu window as
# seen in SHOT.
play_click_row() {
    set -- $(play_probe button "$2" "$1")
    [ "$1" -ge 0 ] || play_fail "no Menu window to click"
    xdotool mousemove "$1" "$2"
    sleep 0.3
    xdotool click 1
}
