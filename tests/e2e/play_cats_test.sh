#!/bin/sh
# A bought cat hangs on the pointer and follows it; the next click leaves
# it where it is, and the pointer then moves on alone.
. "$(dirname "$0")/play_lib.sh"
play_own_display "$0" "$@"
play_setup
play_start

# Money first, then "Cat" (the second row once F4 has opened the combo).
play_grant
play_click_row 1 granted
sleep 0.3

# A cat is opaque: around it most pixels differ from the backdrop, while
# the backdrop with a bubble or two passing stays well under a third.
#
# The cat appears under the pointer, on the button, and follows the
# pointer out into the field. Unheld, it would follow for only 2.75 s of
# frames on its own, so the click and the next move come well within that:
# a click that failed to drop it would leave it following to the next point.
xdotool mousemove 800 300
sleep 1
xdotool click 1
sleep 0.3
xdotool mousemove 1100 600
sleep 2
play_shot placed > /dev/null
cover=$(play_cover placed 800 300)
play_gt "$cover" 0.6 || play_fail "the cat did not follow the pointer to (800, 300) and stay there ($cover covered)"
elsewhere=$(play_cover placed 1100 600)
play_gt 0.3 "$elsewhere" || play_fail "the cat kept following the pointer after the click ($elsewhere covered at (1100, 600))"
play_note "cat carried to (800, 300) and left there ($cover covered; $elsewhere at the pointer)"

play_quit
play_note "PASS"
