# The game starts from a directory holding resources/, shows its frame rate
# in the title, quits with status 0 on Escape and on the close button, and
# writes nothing but the GUI's own settings file.
. "$WF_SOURCE_DIR/tests/e2e/lib.sh"
wf_own_display "$0" "$@"
wf_require_game

# --- Escape ---------------------------------------------------------------
dir=$(wf_make_workdir escape)
wf_start_window "$dir" '^FPS: ' 60 ALSOFT_DRIVERS=null || wf_fail "the title never showed the frame rate; stderr: $(cat "$dir/err.txt")"
printf '%s\n' "$WF_TITLE" | grep -Eq '^FPS: [0-9]+\.[0-9]{6}$' || wf_fail "title '$WF_TITLE' is not 'FPS: ' and a %f number"
wf_note "title: $WF_TITLE"

# The window lies fully on the 1366 x 768 screen at its full size.
geometry=$(xdotool getwindowgeometry "$WF_WINDOW")
printf '%s\n' "$geometry" | grep -q 'Position: 0,0 ' || wf_fail "window not at the screen's origin: $geometry"
printf '%s\n' "$geometry" | grep -q 'Geometry: 1366x768' || wf_fail "window not 1366x768: $geometry"

# The title keeps changing with the measured rate: frames keep running.
sleep 1
wf_wait_title '^FPS: ' 5 || wf_fail "the title lost its frame rate"

xdotool windowfocus --sync "$WF_WINDOW" 2>/dev/null
xdotool key --window "$WF_WINDOW" Escape
wf_wait_exit 20
[ "$WF_STATUS" = 0 ] || wf_fail "Escape: exit status $WF_STATUS, expected 0; stderr: $(cat "$dir/err.txt")"
wf_no_game_window || wf_fail "a game window is still open after Escape"
if grep -q 'OpenGL call failed' "$dir/err.txt"; then
    wf_fail "GL errors during the run: $(grep -A4 'OpenGL call failed' "$dir/err.txt" | head -12)"
fi

# Nothing written into the working directory except the GUI's settings.
extra=$(cd "$dir" && ls -A | grep -v -x -e resources -e imgui.ini -e out.txt -e err.txt)
[ -z "$extra" ] || wf_fail "the game wrote files: $extra"
[ -f "$dir/imgui.ini" ] || wf_fail "the GUI library wrote no imgui.ini after a run"
grep -q 'Menu' "$dir/imgui.ini" && wf_fail "the Menu window must not be saved in imgui.ini"
wf_note "escape: exit 0"

# --- close button, as early as possible -----------------------------------
dir=$(wf_make_workdir close)
wf_start_window "$dir" '^(Whiskerfoam|FPS: .*)$' 60 ALSOFT_DRIVERS=null || wf_fail "no game window appeared; stderr: $(cat "$dir/err.txt")"
wf_send_close "$WF_WINDOW" || wf_fail "could not send the close request"
wf_wait_exit 20
[ "$WF_STATUS" = 0 ] || wf_fail "close button: exit status $WF_STATUS, expected 0; stderr: $(cat "$dir/err.txt")"
wf_no_game_window || wf_fail "a game window is still open after closing"
wf_note "close: exit 0 (title was '$WF_TITLE' when the close was sent)"
echo "PASS"
