#!/bin/sh
# The game takes touch events on its window: the X server refuses another
# client the touch selection there while the game runs and gives it once the
# game has gone. Xvfb has no touchscreen, so this is as far as touch goes
# end to end; the mouse play-throughs run with the same selection in place.
. "$(dirname "$0")/play_lib.sh"
play_own_display "$0" "$@"
play_setup

probe="$WF_BINARY_DIR/tests/touch_probe"
[ -x "$probe" ] || play_fail "no touch probe at $probe (build the touch_probe target)"

play_start
window=$WF_WINDOW
answer=$("$probe" "$window") || play_fail "the touch probe could not ask the X server"
[ "$answer" = taken ] || play_fail "the game's window ($window) holds no touch selection: the probe got it ($answer)"
if grep -q 'Touch input is off' "$PLAY_TMP/err.txt"; then
    play_fail "the game turned touch off: $(cat "$PLAY_TMP/err.txt")"
fi

play_quit
play_note "PASS: touch selected on window $window"
