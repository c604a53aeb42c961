# Without an audio output device the game refuses to start, says so and
# says how to run without a sound card, before it opens any window.
. "$WF_SOURCE_DIR/tests/e2e/lib.sh"
wf_own_display "$0" "$@"
wf_require_game

dir=$(wf_make_workdir no-device)
# A driver list that names no real back end: OpenAL finds no device at all.
wf_start "$dir" ALSOFT_DRIVERS=nonexistent
wf_wait_exit 30
[ "$WF_STATUS" != timeout ] || wf_fail "the game hung without an audio device"
[ "$WF_STATUS" != 0 ] || wf_fail "the game started without an audio device"
[ "$WF_STATUS" -lt 128 ] || wf_fail "the game died of signal $((WF_STATUS - 128))"
grep -q 'no audio output device' "$dir/err.txt" || wf_fail "no message about the missing device: $(cat "$dir/err.txt")"
grep -q 'ALSOFT_DRIVERS=null' "$dir/err.txt" || wf_fail "the message does not say how to run without a sound card"
wf_no_game_window || wf_fail "a game window was left open"
[ ! -e "$dir/imgui.ini" ] || wf_fail "the GUI ran a frame"
wf_note "status $WF_STATUS: $(grep 'no audio output device' "$dir/err.txt")"
echo "PASS"
