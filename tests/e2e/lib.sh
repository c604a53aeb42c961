# Helpers for the end-to-end tests of the game executable. Source it from a
# test script after setting nothing; it reads WF_GAME (the executable),
# WF_BINARY_DIR (the build tree with resources/) and WF_SOURCE_DIR.
#
# Every script runs under a virtual X server of its own: call
# wf_own_display "$0" "$@" first; it re-executes the script under xvfb-run.

. "$WF_SOURCE_DIR/scripts/noop_guard.sh"

# A library that sources this one may set its own screen first.
WF_SCREEN=${WF_SCREEN:-"-screen 0 1366x768x24"}

wf_own_display() {
    if [ -z "${WF_E2E_OWN_DISPLAY:-}" ]; then
        WF_E2E_OWN_DISPLAY=1
        export WF_E2E_OWN_DISPLAY
        exec xvfb-run -a -s "$WF_SCREEN" sh "$@"
    fi
}

wf_fail() {
    echo "FAIL: $*" >&2
    exit 1
}

wf_note() {
    echo "$*"
}

wf_require_game() {
    [ -n "${WF_GAME:-}" ] || wf_fail "WF_GAME is not set"
    [ -x "$WF_GAME" ] || wf_fail "no game executable at $WF_GAME"
    [ -n "${WF_BINARY_DIR:-}" ] || wf_fail "WF_BINARY_DIR is not set"
    WF_RESOURCES="$WF_BINARY_DIR/resources"
    [ -d "$WF_RESOURCES" ] || wf_fail "no resources at $WF_RESOURCES"
    WF_TMP=$(mktemp -d "${TMPDIR:-/tmp}/wf_e2e.XXXXXX")
    # shellcheck disable=SC2064
    trap "wf_cleanup" EXIT INT TERM
}

wf_cleanup() {
    if [ -n "${WF_PID:-}" ] && kill -0 "$WF_PID" 2>/dev/null; then
        kill -KILL "$WF_PID" 2>/dev/null
    fi
    [ -n "${WF_TMP:-}" ] && rm -rf "$WF_TMP"
}

# A fresh working directory with a copy of resources/. Files are hard links
# (the background alone is megabytes): replace a file with wf_replace, never
# write into one in place.
wf_make_workdir() {
    dir="$WF_TMP/$1"
    mkdir -p "$dir"
    cp -al "$WF_RESOURCES" "$dir/resources" 2>/dev/null || cp -r "$WF_RESOURCES" "$dir/resources"
    echo "$dir"
}

# wf_replace FILE SOURCE: FILE becomes a private copy of SOURCE's bytes
# (or empty for /dev/null).
wf_replace() {
    rm -f "$1"
    cat "$2" > "$1"
}

# wf_truncate FILE: keeps the first half of FILE's bytes.
wf_truncate() {
    size=$(wc -c < "$1")
    head -c $((size / 2)) "$1" > "$1.part"
    rm -f "$1"
    mv "$1.part" "$1"
}

# wf_start DIR [VAR=value...]: starts the game in DIR with the environment
# additions; stdout and stderr go to DIR/out.txt and DIR/err.txt. Under
# Mesa's noop driver without its threaded context (see noop_guard.sh).
wf_start() {
    dir=$1
    shift
    guard=
    if wf_noop_requested "$@"; then
        guard=GALLIUM_THREAD=0
    fi
    # shellcheck disable=SC2086
    (cd "$dir" && exec env $guard "$@" "$WF_GAME" > "$dir/out.txt" 2> "$dir/err.txt") &
    WF_PID=$!
}

# wf_wait_exit SECONDS: waits for the game to exit and sets WF_STATUS to its
# exit status, or kills it and sets WF_STATUS=timeout.
wf_wait_exit() {
    limit=$(($1 * 10))
    n=0
    while kill -0 "$WF_PID" 2>/dev/null; do
        if [ "$n" -ge "$limit" ]; then
            kill -KILL "$WF_PID" 2>/dev/null
            wait "$WF_PID" 2>/dev/null
            WF_STATUS=timeout
            WF_PID=
            return
        fi
        sleep 0.1
        n=$((n + 1))
    done
    wait "$WF_PID"
    WF_STATUS=$?
    WF_PID=
}

# wf_wait_title REGEX SECONDS: waits until a window of the game's process
# has a title matching REGEX (grep -E); sets WF_WINDOW and WF_TITLE.
wf_wait_title() {
    limit=$(($2 * 10))
    n=0
    while [ "$n" -lt "$limit" ]; do
        kill -0 "$WF_PID" 2>/dev/null || return 1
        for w in $(xdotool search --name "$1" 2>/dev/null); do
            t=$(xdotool getwindowname "$w" 2>/dev/null)
            if printf '%s\n' "$t" | grep -Eq "$1"; then
                WF_WINDOW=$w
                WF_TITLE=$t
                return 0
            fi
        done
        sleep 0.1
        n=$((n + 1))
    done
    return 1
}

# True when the game died because the X server refused its connection: a
# busy virtual X server sometimes does, and SFML 2.5 aborts then. That says
# nothing about the game, so callers try again.
wf_x_refused() {
    grep -q 'Failed to open X11 display' "$1/err.txt" 2>/dev/null
}

# wf_start_window DIR REGEX SECONDS [VAR=value...]: starts the game and waits
# for its window title to match; retries when the X server refused the game.
wf_start_window() {
    dir=$1
    regex=$2
    seconds=$3
    shift 3
    for attempt in 1 2 3; do
        wf_start "$dir" "$@"
        if wf_wait_title "$regex" "$seconds"; then
            return 0
        fi
        wf_wait_exit 5
        wf_x_refused "$dir" || return 1
        echo "note: the X server refused the game (attempt $attempt), starting it again"
    done
    return 1
}

# True when no window of the game is left on the display.
wf_no_game_window() {
    [ -z "$(xdotool search --name '^(Whiskerfoam|FPS: .*)$' 2>/dev/null)" ]
}

# wf_send_close WINDOW: what the window manager does when the player clicks
# the close button (a WM_DELETE_WINDOW message).
wf_send_close() {
    python3 "$WF_SOURCE_DIR/tests/e2e/send_close.py" "$1"
}
