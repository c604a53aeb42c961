# What the player hears at start: OpenAL's wave writer records the whole mix
# while the game runs for about four seconds. The meow must be heard once,
# as sound begins, and the music must carry on without a silent gap.
. "$WF_SOURCE_DIR/tests/e2e/lib.sh"
wf_own_display "$0" "$@"
wf_require_game

PY=/usr/bin/python3
[ -x "$PY" ] || PY=python3
"$PY" -c 'import numpy' 2>/dev/null || wf_fail "the analysis needs Python with numpy (python3-numpy)"
command -v sox > /dev/null || wf_fail "the analysis needs sox"

dir=$(wf_make_workdir sound)
printf '[general]\ndrivers = wave\n[wave]\nfile = %s\n' "$dir/out.wav" > "$dir/alsoft.conf"
wf_start_window "$dir" '^FPS: ' 60 ALSOFT_CONF="$dir/alsoft.conf" || wf_fail "the game did not start; stderr: $(cat "$dir/err.txt")"
sleep 4
xdotool key --window "$WF_WINDOW" Escape
wf_wait_exit 20
[ "$WF_STATUS" = 0 ] || wf_fail "exit status $WF_STATUS; stderr: $(cat "$dir/err.txt")"
[ -s "$dir/out.wav" ] || wf_fail "nothing was recorded"

rate=$(soxi -r "$dir/out.wav" 2>/dev/null)
sox "$dir/out.wav" -t raw -e floating-point -b 32 -c 1 "$dir/mix.f32" 2>/dev/null || wf_fail "sox cannot read the recording"
sox "$WF_RESOURCES/purrmeow.ogg" -t raw -e floating-point -b 32 -c 1 -r "$rate" "$dir/meow.f32" || wf_fail "sox cannot decode the meow"
"$PY" "$WF_SOURCE_DIR/tests/e2e/sound_analysis.py" "$dir/mix.f32" "$dir/meow.f32" "$rate" || wf_fail "the start-up sound is wrong"
echo "PASS"
