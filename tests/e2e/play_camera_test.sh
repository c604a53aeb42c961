#!/bin/sh
# The arrow keys scroll the field, and the minimap's blue camera box moves
# with the view: right while Right is held, back to the left end with Left.
. "$(dirname "$0")/play_lib.sh"
play_own_display "$0" "$@"
play_setup
play_start

# Row 37 crosses the minimap; the box's left side is the first pure blue.
box_x() {
    play_shot "$1" > /dev/null
    play_probe blue-box "$1" 37 5 720
}

start_x=$(box_x start)
[ "$start_x" -ge 12 ] && [ "$start_x" -le 16 ] || play_fail "camera box starts at x=$start_x, expected the left end (13 to 15)"

# Holding Right scrolls 4000 world pixels a second, 200 minimap pixels.
xdotool keydown Right
moved_right() {
    x=$(box_x right)
    [ "$x" -gt 150 ]
}
play_until 10 moved_right || play_fail "holding Right did not move the camera box (x=$(box_x right))"
xdotool keyup Right
sleep 0.5
right_x=$(box_x right)

# The field now shows the backdrop from where the box says the view's left
# edge is: (box x - 15) * 20 world pixels, the outline drawn 2 px outside.
view_left=$(((right_x + 2 - 15) * 20))
convert "$WF_BINARY_DIR/resources/background.png" -crop "1366x768+$view_left+0" +repage -depth 8 \
    "ppm:$PLAY_TMP/scrolled.ppm"
differs=$(play_probe unlike right "$PLAY_TMP/scrolled.ppm" 0 120 1366 768 24)
play_gt 0.1 "$differs" || play_fail "the field does not show the backdrop at x=$view_left ($differs differs)"
play_gt "$(play_cover_box right 0 120 1366 768)" "$differs" || play_fail "the field did not scroll"

# Holding Left brings it back and stops at the left end.
xdotool keydown Left
back_left() {
    x=$(box_x left)
    [ "$x" -ge 12 ] && [ "$x" -le 16 ]
}
play_until 15 back_left || play_fail "holding Left did not bring the camera box back (x=$(box_x left))"
sleep 1
xdotool keyup Left
sleep 0.5
x=$(box_x still)
[ "$x" -ge 12 ] && [ "$x" -le 16 ] || play_fail "the camera box went past the left end (x=$x)"
play_gt 0.15 "$(play_cover_box still 0 120 1366 768)" || play_fail "back at the left end the field does not show the backdrop's start"

play_note "camera box at x=$start_x, then $right_x, then back at $x"
play_quit
play_note "PASS"
