#!/bin/sh
# A bought cat hangs on the pointer and follows it; the next click leaves
# it where it is, and the pointer then moves on alone.
. "$(dirname "$0")/play_lib.sh"
play_own_display "$0" "$@"
play_setup
play_start

# Money first, then "Cat" (the second row once F4 has opened the combo).
xdotool keydown F4
two_rows() {
    play_shot granted > /dev/null
    set -- $(play_probe menu granted)
    [ "$3" -eq 2 ]
}
play_until 10 two_rows || play_fail "holding F4 did not open the \"Cat\" row"
xdotool keyup F4
play_click_row 1 granted
sleep 0.3

# A cat is opaque: around it most pixels differ from the backdrop, while
# the backdrop with a bubble or two passing stays well under a third.
cat_at() {
    play_shot "$1" > /dev/null
    play_gt "$(play_cover "$1" "$2" "$3")" 0.6
}
no_cat_at() {
    play_gt 0.3 "$(play_cover "$1" "$2" "$3")"
}

xdotool mousemove 400 420
play_until 8 cat_at first 400 420 || play_fail "the new cat does not follow the pointer to (400, 420)"

xdotool mousemove 800 300
play_until 8 cat_at second 800 300 || play_fail "the cat does not follow the pointer to (800, 300)"
no_cat_at second 400 420 || play_fail "the cat left a copy at (400, 420)"

# Put it down, then move the pointer away: the cat stays.
xdotool click 1
sleep 0.5
xdotool mousemove 1100 600
sleep 2
play_shot placed > /dev/null
play_gt "$(play_cover placed 800 300)" 0.6 || play_fail "the cat did not stay where it was put down"
no_cat_at placed 1100 600 || play_fail "the cat kept following the pointer after the click"

play_quit
play_note "PASS"
