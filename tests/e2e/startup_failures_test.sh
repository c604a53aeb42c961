# Every one of the 31 resource files is required. For each file missing,
# empty, cut in half, or replaced by a file of another kind, for a directory
# in place of one file of each kind, and for a
# working directory without resources/, start-up must stop before the first
# frame: a non-zero exit status (not a signal, not a hang), a line on stderr
# naming the file, and no window left behind.
. "$WF_SOURCE_DIR/tests/e2e/lib.sh"
wf_own_display "$0" "$@"
wf_require_game

FILES="dailybubble.ttf hibiscus.mp3
pop.wav shine.ogg click2.wav purrmeow.ogg grab.ogg drop.ogg scratch.ogg buy.ogg explosion.ogg makebomb.ogg hex.ogg
bubble2.png bubble3.png cat.png unicat.png devilcat.png catpaw.png unicatpaw.png devilcatpaw.png
particle.png starparticle.png fireparticle.png hexparticle.png witchcat.png witchcatpaw.png astromeow.png bomb.png
logo.png background.png"

count=$(echo $FILES | wc -w)
[ "$count" = 31 ] || wf_fail "the list has $count files, not 31"
for f in $FILES; do
    [ -f "$WF_RESOURCES/$f" ] || wf_fail "resources/$f is missing from the build tree"
done

# A file of the wrong kind for each kind: an image where a sound or the font
# belongs, a sound where an image belongs.
wrong_kind_for() {
    case $1 in
        *.png) echo "$WF_RESOURCES/pop.wav" ;;
        *.ttf) echo "$WF_RESOURCES/purrmeow.ogg" ;;
        *) echo "$WF_RESOURCES/particle.png" ;;
    esac
}

failures=0
cases=0

# check_case NAME DIR EXPECTED_TEXT
check_case() {
    cases=$((cases + 1))
    for attempt in 1 2 3; do
        rm -f "$2/err.txt"
        wf_start "$2" ALSOFT_DRIVERS=null
        wf_wait_exit 30
        [ "$WF_STATUS" != timeout ] && [ "$WF_STATUS" -ge 128 ] && wf_x_refused "$2" || break
        echo "note: the X server refused the game in '$1' (attempt $attempt), starting it again"
    done
    problem=""
    if [ "$WF_STATUS" = timeout ]; then
        problem="hung (killed after 30 s)"
    elif [ "$WF_STATUS" = 0 ]; then
        problem="exit status 0"
    elif [ "$WF_STATUS" -ge 128 ]; then
        problem="died of signal $((WF_STATUS - 128))"
    elif ! grep -qF "$3" "$2/err.txt"; then
        problem="no line on stderr names '$3'"
    elif [ -e "$2/imgui.ini" ]; then
        problem="a frame ran (the GUI saved its settings)"
    elif ! wf_no_game_window; then
        problem="a game window is left open"
    fi
    if [ -n "$problem" ]; then
        failures=$((failures + 1))
        echo "FAIL $1: $problem; stderr:"
        sed 's/^/    /' "$2/err.txt" | head -8
    else
        echo "ok   $1 (status $WF_STATUS): $(grep -F "$3" "$2/err.txt" | head -1)"
    fi
    rm -rf "$2"
}

for f in $FILES; do
    dir=$(wf_make_workdir "missing-$f")
    rm -f "$dir/resources/$f"
    check_case "missing $f" "$dir" "resources/$f"

    dir=$(wf_make_workdir "empty-$f")
    wf_replace "$dir/resources/$f" /dev/null
    check_case "empty $f" "$dir" "resources/$f"

    dir=$(wf_make_workdir "truncated-$f")
    wf_replace "$dir/resources/$f" "$WF_RESOURCES/$f"
    wf_truncate "$dir/resources/$f"
    check_case "truncated $f" "$dir" "resources/$f"

    dir=$(wf_make_workdir "wrongkind-$f")
    wf_replace "$dir/resources/$f" "$(wrong_kind_for "$f")"
    check_case "wrong kind $f" "$dir" "resources/$f"
done

# A directory where a file belongs, once for every kind of file: reading
# one as a stream used to throw out of the loaders.
for f in dailybubble.ttf hibiscus.mp3 pop.wav shine.ogg bubble2.png background.png; do
    dir=$(wf_make_workdir "directory-$f")
    rm -f "$dir/resources/$f"
    mkdir "$dir/resources/$f"
    check_case "directory $f" "$dir" "resources/$f"
done

dir="$WF_TMP/no-resources"
mkdir -p "$dir"
check_case "no resources directory" "$dir" "resources/dailybubble.ttf"

echo "$cases cases, $failures failed"
[ "$failures" = 0 ] || exit 1
echo "PASS"
