# The game as it is measured: under Mesa's noop driver, started the way
# these tests and scripts/frame_ceiling.sh start it, it quits on Escape
# with status 0, run after run. Behind the noop driver's threaded context
# Mesa writes into SFML's client vertex arrays and the game died at exit
# in about half of such runs; scripts/noop_guard.sh turns that context
# off. First the driver itself, with the probe that shows the writes
# without SFML, then the game.
. "$WF_SOURCE_DIR/tests/e2e/lib.sh"
wf_own_display "$0" "$@"
wf_require_game

renderer=$(env GALLIUM_NOOP=1 glxinfo -B 2>/dev/null | sed -n 's/^OpenGL renderer string: //p')
[ "$renderer" = NOOP ] || wf_fail "GALLIUM_NOOP=1 gives the renderer '$renderer', not Mesa's noop driver"

# --- the driver, as the guard leaves it --------------------------------
probe="$WF_BINARY_DIR/tests/noop_client_array_probe"
[ -x "$probe" ] || wf_fail "no probe at $probe"
(
    GALLIUM_NOOP=1
    export GALLIUM_NOOP
    wf_noop_guard
    exec "$probe"
) > "$WF_TMP/probe.txt" 2>&1
status=$?
[ "$status" = 0 ] || wf_fail "under the guarded noop driver, GL wrote into client arrays (status $status): $(head -5 "$WF_TMP/probe.txt")"
wf_note "probe: $(tail -n 1 "$WF_TMP/probe.txt")"

# --- the game, started and ended with Escape -----------------------------
runs=5
run=1
while [ "$run" -le "$runs" ]; do
    dir=$(wf_make_workdir "run$run")
    wf_start_window "$dir" '^FPS: ' 60 ALSOFT_DRIVERS=null GALLIUM_NOOP=1 ||
        wf_fail "run $run: the title never showed the frame rate; stderr: $(cat "$dir/err.txt")"
    # A second of frames: shapes, text and the GUI all drawn many times.
    sleep 1
    # The key through the XTEST device, as a player's keyboard sends it.
    xdotool windowfocus --sync "$WF_WINDOW" key Escape 2>/dev/null
    wf_wait_exit 20
    [ "$WF_STATUS" = 0 ] || wf_fail "run $run: Escape under the noop driver gave exit status $WF_STATUS, expected 0; stderr: $(tail -3 "$dir/err.txt")"
    wf_note "run $run: exit 0"
    run=$((run + 1))
done
echo "PASS"
