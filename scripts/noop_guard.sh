# Sourced by the scripts that start the game or GL programs. Mesa's noop
# driver (GALLIUM_NOOP=1, the GPU that costs nothing for measuring the
# game's own CPU path) runs behind Gallium's threaded context, and there
# Mesa 22.3 writes heap pointers and flags 112 to 159 bytes from the start
# of the client-side vertex arrays a draw reads. SFML 2.5 draws every
# shape, sprite and text from client arrays, so a 120-byte rectangle's
# array gets its neighbour on the heap overwritten, and the game died at
# exit in 8 of 20 runs ended with Escape.
# tests/tools/noop_client_array_probe.cpp shows it without SFML or the
# game. Without the threaded context (GALLIUM_THREAD=0) the driver writes
# nothing there.
#
# wf_noop_requested [VAR=value...]: true when the environment or one of the
# assignments turns Mesa's noop driver on (any value but 0, n, no, f,
# false, as Mesa reads it; the last assignment wins).
wf_noop_requested() {
    if [ -n "${GALLIUM_NOOP+set}" ]; then
        wf_noop_value=$GALLIUM_NOOP
    else
        wf_noop_value=0
    fi
    for wf_assignment in "$@"; do
        case $wf_assignment in
            GALLIUM_NOOP=*) wf_noop_value=${wf_assignment#GALLIUM_NOOP=} ;;
        esac
    done
    case $(printf "%s" "$wf_noop_value" | tr '[:upper:]' '[:lower:]') in
        0 | n | no | f | false) return 1 ;;
        *) return 0 ;;
    esac
}

# wf_noop_guard: under the noop driver, turns the threaded context off for
# everything started from here on.
wf_noop_guard() {
    if wf_noop_requested; then
        GALLIUM_THREAD=0
        export GALLIUM_THREAD
    fi
}
