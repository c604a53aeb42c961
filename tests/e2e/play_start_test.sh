#!/bin/sh
# A new player's first seconds: the logo over the field, the money reading
# "$0", the "Menu" window with its one row; then the logo fades away.
. "$(dirname "$0")/play_lib.sh"
play_own_display "$0" "$@"
play_setup
play_start

play_shot start > /dev/null

# The logo covers the centre of the field at first (its lettering runs
# across this band) ...
logo_band="383 344 983 424"
cover=$(play_cover_box start $logo_band)
play_gt "$cover" 0.5 || play_fail "no logo at the centre at start (only $cover of it differs from the backdrop)"

# ... the money text is short ("$0") and sits at the top-left (a bubble's
# highlight drifting by it is gone a second later) ...
sleep 1
play_shot start_later > /dev/null
set -- $(play_probe white-extent start 10 68 400 104 "$PLAY_TMP/start_later.ppm")
[ "$1" -ge 14 ] && [ "$1" -le 24 ] || play_fail "money text starts at x=$1, expected about 15"
[ "$2" -gt "$1" ] && [ "$2" -lt 70 ] || play_fail "money text ends at x=$2: not \"\$0\""

# ... and the menu holds a single row, pinned at the top-right corner.
play_shot_menu menu
set -- $(play_probe menu menu)
[ "$1" -gt 900 ] || play_fail "no Menu window at the top-right (left edge $1)"
[ "$3" -eq 1 ] || play_fail "the Menu window shows $3 rows at start, expected 1"

# The logo is gone within two seconds of frame time (wall time here, give
# a loaded machine some slack).
logo_gone() {
    play_shot later > /dev/null
    play_gt 0.1 "$(play_cover_box later $logo_band)"
}
play_until 8 logo_gone || play_fail "the logo is still there after 8 s"
play_note "logo shown at start ($cover of the centre covered) and gone later"

play_quit
play_note "PASS"
