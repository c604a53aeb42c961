# What the player hears: OpenAL's wave writer records the whole mix while
# the game runs past the end of its music (42.7 s). The meow must be heard
# once, as sound begins, and the music must carry on without a silent gap,
# at volume 75, starting over from its beginning right after its end.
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
decoder="$WF_BINARY_DIR/tests/decode_mp3"
[ -x "$decoder" ] || wf_fail "no music decoder at $decoder (build the decode_mp3 target)"
sleep 47
xdotool key --window "$WF_WINDOW" Escape
wf_wait_exit 20
[ "$WF_STATUS" = 0 ] || wf_fail "exit status $WF_STATUS; stderr: $(cat "$dir/err.txt")"
[ -s "$dir/out.wav" ] || wf_fail "nothing was recorded"

rate=$(soxi -r "$dir/out.wav" 2>/dev/null)
sox "$dir/out.wav" -t raw -e floating-point -b 32 -c 1 "$dir/mix.f32" 2>/dev/null || wf_fail "sox cannot read the recording"
sox "$WF_RESOURCES/purrmeow.ogg" -t raw -e floating-point -b 32 -c 1 -r "$rate" "$dir/meow.f32" || wf_fail "sox cannot decode the meow"
set -- $("$decoder" "$WF_RESOURCES/hibiscus.mp3" "$dir/music.raw") || wf_fail "cannot decode the music"
sox -t raw -e floating-point -b 32 -c "$2" -r "$1" "$dir/music.raw" -t raw -e floating-point -b 32 -c 1 -r "$rate" "$dir/music.f32" ||
    wf_fail "sox cannot convert the music"
"$PY" "$WF_SOURCE_DIR/tests/e2e/sound_analysis.py" "$dir/mix.f32" "$dir/meow.f32" "$rate" "$dir/music.f32" ||
    wf_fail "the start-up sound is wrong"
echo "PASS"
