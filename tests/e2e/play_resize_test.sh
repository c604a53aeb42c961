#!/bin/sh
# The shop in a window the player has resized: made narrower than the game
# opens it, and then wider, the "Menu" window stays wholly inside with its
# corner 15 px from the right and top edges, and its buttons still sell.
. "$(dirname "$0")/play_lib.sh"
# A screen larger than the game's window, so that it can grow.
WF_SCREEN="-screen 0 1920x1080x24 -noreset"
play_own_display "$0" "$@"
play_setup
play_start

# resize_to WIDTH HEIGHT: the X server resizes the window (there is no
# window manager to ask), with its corner at the screen's, where the
# screenshots' pixels are the window's.
resize_to() {
    xdotool windowmove "$WF_WINDOW" 0 0 || play_fail "cannot move the window"
    xdotool windowsize "$WF_WINDOW" "$1" "$2" || play_fail "cannot resize the window to $1 x $2"
    resized() {
        [ "$(xdotool getwindowgeometry "$WF_WINDOW" | sed -n 's/.*Geometry: //p')" = "$1x$2" ]
    }
    play_until 10 resized "$1" "$2" || play_fail "the window did not become $1 x $2"
    set -- $(xdotool getwindowgeometry "$WF_WINDOW" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
    [ "$1" = 0 ] && [ "$2" = 0 ] || play_fail "the window is not at the screen's corner ($1, $2)"
}

# menu_inside WIDTH HEIGHT SHOT: the Menu is on screen with its corner 15 px
# in from the window's right edge, and no part of it outside the window.
menu_inside() {
    PLAY_MENU_RIGHT=$(($1 - 16))
    export PLAY_MENU_RIGHT
    play_shot_menu "$3"
    set -- "$1" "$2" "$3" $(play_probe menu "$3")
    [ "$4" -ge 0 ] || play_fail "the Menu's left edge is at $4, outside the $1 x $2 window"
    [ "$5" -lt "$2" ] || play_fail "the Menu reaches down to $5, outside the $1 x $2 window"
    # Nothing of it right of the corner: the column there shows the game.
    corner=$(play_probe colour "$3" $(($1 - 14)) 17)
    python3 -c "import sys; c = [int(v) for v in sys.argv[1:]]; sys.exit(max(c) <= 40 or c == [41, 74, 122])" $corner ||
        play_fail "the Menu runs past its corner 15 px from the right edge of the $1 x $2 window"
    MENU_LEFT=$4
    MENU_ROWS=$6
}

# buy_first_row WIDTH SHOT: clicks the top row's button ("Longer combo") and
# sees its value text, right of the button, change from 0.60s to 0.69s or
# on: only that text, as the button itself changes colour while hovered.
# Frames of a large window are slow under the software renderer of a busy
# machine, and a pointer that leaves before the GUI has seen the release
# sells nothing: it stays until the sale shows.
buy_first_row() {
    play_click_row 0 "$2"
    bought() {
        play_shot bought > /dev/null
        play_gt "$(play_probe unlike bought "$PLAY_TMP/$2.ppm" $(($1 - 70)) 61 $(($1 - 16)) 99 40)" 0.01
    }
    play_until 20 bought "$1" "$2" || play_fail "the first row of the Menu in the $1-pixel-wide window sold nothing"
    xdotool mousemove $((MENU_LEFT - 200)) 300
}

# Narrower and lower than the game opens: the corner would be at 1351,
# far outside.
resize_to 900 500
menu_inside 900 500 small
[ "$MENU_ROWS" -eq 1 ] || play_fail "expected the single \"Combo\" row at start, saw $MENU_ROWS rows"

# Holding F4 grants money and opens "Longer combo" and "Cat".
play_grant
menu_inside 900 500 granted
buy_first_row 900 granted
play_note "the Menu at $MENU_LEFT.. in the 900 x 500 window sold a row"

# Wider and taller than the game opens it.
resize_to 1600 900
menu_inside 1600 900 large
[ "$MENU_ROWS" -eq 2 ] || play_fail "the Menu shows $MENU_ROWS rows after the resize, expected 2"
buy_first_row 1600 large
play_note "the Menu at $MENU_LEFT.. in the 1600 x 900 window sold a row"

play_quit
play_note "PASS"
