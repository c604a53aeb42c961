#!/bin/sh
# The shop as a player meets it: holding F4 grants a fortune and opens the
# combo rows, "Longer combo" then costs a little of it, and a first cat
# opens "More bubbles".
. "$(dirname "$0")/play_lib.sh"
play_own_display "$0" "$@"
play_setup
play_start

play_shot_menu before
set -- $(play_probe white-extent before 10 68 400 104)
money_right_before=$2
set -- $(play_probe menu before)
[ "$3" -eq 1 ] || play_fail "expected the single \"Combo\" row at start, saw $3 rows"

# Hold F4: "Combo" gives way to "Longer combo" and "Cat", and the money
# reads "$1000000000", far wider than "$0".
play_grant
play_shot granted > /dev/null

set -- $(play_probe white-extent granted 10 68 400 104)
money_right_granted=$2
[ "$money_right_granted" -gt $((money_right_before + 120)) ] ||
    play_fail "the money text did not grow to ten digits (right edge $money_right_before -> $money_right_granted)"

# The combo text "x1" shows below the money now.
set -- $(play_probe white-extent granted 10 104 200 132)
[ "$1" -ge 0 ] && [ "$1" -le 24 ] || play_fail "no combo text under the money"

# Buy "Longer combo" (first row): the balance changes but stays large
# ($1000000000 - 22; the click may also pop a bubble under the menu, and
# the pulse of that reward can shrink the text for a while on slow frames),
# the row's price and value change, and with no cat yet no row is added.
play_click_row 0 granted
sleep 0.3
xdotool mousemove 683 700
charged() {
    play_shot charged > /dev/null
    set -- $(play_probe white-extent charged 10 68 400 104)
    [ "$2" -gt $((money_right_before + 60)) ] &&
        play_gt "$(play_probe unlike charged "$PLAY_TMP/granted.ppm" 10 68 230 104 40)" 0.03
}
play_until 6 charged || play_fail "buying \"Longer combo\" did not charge the balance"
set -- $(play_probe menu charged)
[ "$3" -eq 2 ] || play_fail "after \"Longer combo\" the menu shows $3 rows, expected 2"
set -- $(play_probe menu granted)
left=$1
changed=$(play_probe unlike charged "$PLAY_TMP/granted.ppm" $((left + 250)) 61 1350 99 40)
play_gt "$changed" 0.02 || play_fail "the \"Longer combo\" row still shows its old price and value"

# Buy a cat (second row), put it down, and "More bubbles" joins the menu.
play_click_row 1 charged
sleep 0.5
xdotool mousemove 400 420
sleep 1
xdotool click 1
three_rows() {
    play_shot more > /dev/null
    set -- $(play_probe menu more)
    [ "$3" -eq 3 ]
}
play_until 6 three_rows || play_fail "a cat and a longer combo did not open \"More bubbles\""

play_quit
play_note "PASS"
