# The Debian package: built by CPack from this tree's install rules, it holds
# what a desktop game needs and lintian finds no error in it. Unpacked into a
# scratch root, its launcher starts the game from anywhere in the player's
# own directory (two players, two imgui.ini files), nothing is written into
# the install tree, the window carries the game's icon, and a broken
# installed resource still stops start-up with the file's name. Its AppStream
# metainfo passes appstreamcli offline and lists the changelog's releases.
. "$WF_SOURCE_DIR/tests/e2e/lib.sh"
wf_own_display "$0" "$@"
wf_require_game

# --- the package ------------------------------------------------------------
# gzip instead of xz: this checks what the package holds, not how it is packed.
(cd "$WF_BINARY_DIR" && cpack -B "$WF_TMP/pkg" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip > "$WF_TMP/cpack.txt" 2>&1) ||
    wf_fail "cpack failed: $(cat "$WF_TMP/cpack.txt")"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$WF_BINARY_DIR/CMakeCache.txt")
deb="$WF_TMP/pkg/whiskerfoam_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || wf_fail "no $deb; cpack said: $(cat "$WF_TMP/cpack.txt")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = whiskerfoam ] || wf_fail "package name '$(field Package)'"
[ "$(field Version)" = "$version" ] || wf_fail "version '$(field Version)', the project's is $version"
[ "$(field Section)" = games ] || wf_fail "section '$(field Section)'"
field Maintainer | grep -Eq '^[^<]+ <[^@ ]+@[^> ]+>$' || wf_fail "maintainer '$(field Maintainer)' is not 'Name <address>'"
field Description | grep -q . || wf_fail "no description"

# Every library the executable links comes from a package the package
# depends on.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/[ (].*//')
owner_of() {
    # /lib is /usr/lib here, but dpkg knows each file by one of the two names.
    for p in "$1" "$(readlink -f "$1")" "/usr$1" "${1#/usr}"; do
        found=$(dpkg -S "$p" 2>/dev/null | head -1 | cut -d: -f1)
        [ -n "$found" ] && echo "$found" && return
    done
}
for soname in $(readelf -d "$WF_GAME" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(ldconfig -p | awk -v so="$soname" '$1 == so { print $NF; exit }')
    owner=$(owner_of "$path")
    [ -n "$owner" ] || wf_fail "no package owns $soname ($path)"
    printf '%s\n' "$depends" | grep -qx "$owner" || wf_fail "$soname comes from $owner, which Depends ($(field Depends)) lacks"
done

# The file list.
dpkg-deb -c "$deb" | awk '{ print $1, $6 }' | sed 's| \./| /|' > "$WF_TMP/files.txt"
has() {
    grep -qx -- "$1 $2" "$WF_TMP/files.txt" || wf_fail "the package lacks $2 ($1); it holds: $(cat "$WF_TMP/files.txt")"
}
has -rwxr-xr-x /usr/games/whiskerfoam
has -rwxr-xr-x /usr/libexec/whiskerfoam/whiskerfoam
# The AppStream id names both the metainfo and the desktop entry.
app_id=$(sed -n 's|^-rw-r--r-- /usr/share/metainfo/\(.*\)\.metainfo\.xml$|\1|p' "$WF_TMP/files.txt")
[ "$(printf '%s\n' "$app_id" | grep -c .)" = 1 ] ||
    wf_fail "not one metainfo file in /usr/share/metainfo/: $(grep metainfo "$WF_TMP/files.txt")"
has -rw-r--r-- "/usr/share/applications/$app_id.desktop"
has -rw-r--r-- /usr/share/man/man6/whiskerfoam.6.gz
has -rw-r--r-- /usr/share/doc/whiskerfoam/copyright
has -rw-r--r-- /usr/share/doc/whiskerfoam/changelog.gz
for size in 16 32 48 64 128 256; do
    has -rw-r--r-- "/usr/share/icons/hicolor/${size}x${size}/apps/whiskerfoam.png"
done
# Exactly the build's resources: the 31 files and the font's licence.
sed -n 's|^-rw-r--r-- /usr/share/games/whiskerfoam/resources/||p' "$WF_TMP/files.txt" | sort > "$WF_TMP/packed.txt"
ls "$WF_RESOURCES" | sort > "$WF_TMP/built.txt"
diff "$WF_TMP/built.txt" "$WF_TMP/packed.txt" > "$WF_TMP/resources-diff.txt" ||
    wf_fail "resources in the package differ from the build's: $(cat "$WF_TMP/resources-diff.txt")"
[ "$(grep -vc -e '-OFL\.txt$' "$WF_TMP/packed.txt")" = 31 ] || wf_fail "not 31 resources: $(cat "$WF_TMP/packed.txt")"
grep -qx 'dailybubble-OFL.txt' "$WF_TMP/packed.txt" || wf_fail "the font's licence is not beside it"
wf_note "package: $(basename "$deb"), $(wc -l < "$WF_TMP/files.txt") entries"

lintian --fail-on error "$deb" > "$WF_TMP/lintian.txt" 2>&1 || wf_fail "lintian: $(cat "$WF_TMP/lintian.txt")"
grep -q '^E:' "$WF_TMP/lintian.txt" && wf_fail "lintian errors: $(cat "$WF_TMP/lintian.txt")"
wf_note "lintian: no errors; $(grep -c "^[WIP]:" "$WF_TMP/lintian.txt") warnings or notes"

# --- unpacked into a scratch root -------------------------------------------
root="$WF_TMP/root"
dpkg-deb -x "$deb" "$root"
desktop="$root/usr/share/applications/$app_id.desktop"
desktop-file-validate "$desktop" || wf_fail "the desktop entry is not valid"
grep -qx 'Categories=Game;' "$desktop" || wf_fail "the desktop entry is not in Game"
grep -qx 'Icon=whiskerfoam' "$desktop" || wf_fail "the desktop entry names another icon"

# The metainfo, offline: no error and no warning, alone and together with
# the desktop entry it launches (notes, which do not fail it, are shown).
metainfo="$root/usr/share/metainfo/$app_id.metainfo.xml"
appstreamcli validate --no-net --pedantic "$metainfo" > "$WF_TMP/appstream.txt" 2>&1 ||
    wf_fail "appstreamcli validate: $(cat "$WF_TMP/appstream.txt")"
appstreamcli validate-tree --no-net --pedantic "$root" > "$WF_TMP/appstream-tree.txt" 2>&1 ||
    wf_fail "appstreamcli validate-tree: $(cat "$WF_TMP/appstream-tree.txt")"
if grep -Eq '^ *[EW]: ' "$WF_TMP/appstream.txt" "$WF_TMP/appstream-tree.txt"; then
    wf_fail "appstreamcli: $(cat "$WF_TMP/appstream.txt" "$WF_TMP/appstream-tree.txt")"
fi
wf_note "appstream: $app_id valid, $(grep -Ec '^ *[IP]: ' "$WF_TMP/appstream.txt") notes"
# What a software centre reads from it: its id, the desktop entry it starts,
# and a release for every entry of the changelog the package ships, same
# version and day, newest first.
python3 - "$metainfo" "$app_id" "$root/usr/share/doc/whiskerfoam/changelog.gz" <<'EOF' || wf_fail "the metainfo does not match the package"
import email.utils, gzip, re, sys
import xml.etree.ElementTree as ET
component = ET.parse(sys.argv[1]).getroot()
app_id = sys.argv[2]
if component.get("type") != "desktop-application" or component.findtext("id") != app_id:
    sys.exit("a %s component with id %s, not a desktop-application %s" % (component.get("type"), component.findtext("id"), app_id))
launchables = [(l.get("type"), l.text) for l in component.findall("launchable")]
if launchables != [("desktop-id", app_id + ".desktop")]:
    sys.exit("launchables %s, not the desktop entry %s.desktop" % (launchables, app_id))
changelog = gzip.open(sys.argv[3], "rt").read()
versions = re.findall(r"^whiskerfoam \(([^)]+)\)", changelog, re.M)
days = [email.utils.parsedate_to_datetime(d).date().isoformat() for d in re.findall(r"^ -- .*>  (.*)$", changelog, re.M)]
want = list(zip(versions, days))
got = [(r.get("version"), r.get("date")) for r in component.iter("release")]
if not want or len(versions) != len(days) or got != want:
    sys.exit("releases %s, the changelog's %s" % (got, want))
EOF
for size in 16 32 48 64 128 256; do
    got=$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/${size}x${size}/apps/whiskerfoam.png")
    [ "$got" = "${size}x${size}" ] || wf_fail "the ${size}x${size} icon is $got"
done

snapshot() { (cd "$root" && find . -printf '%p %y %s %m %T@ %l\n' | sort); }
snapshot > "$WF_TMP/root-before.txt"
# The launcher on the PATH, as a player starts it.
PATH="$root/usr/games:$PATH"
WF_GAME=whiskerfoam
resources="$root/usr/share/games/whiskerfoam/resources"

# A working directory that has nothing to do with the game.
elsewhere="$WF_TMP/elsewhere"
mkdir -p "$elsewhere"

# wf_play NAME VAR=value...: plays one run from $elsewhere and quits with
# Escape; checks the title, the icon, the exit status.
wf_play() {
    name=$1
    shift
    wf_start_window "$elsewhere" '^FPS: ' 60 "$@" ALSOFT_DRIVERS=null ||
        wf_fail "$name: the title never showed the frame rate; stderr: $(cat "$elsewhere/err.txt")"
    # The window's icon is the package's 64 px icon, pixel for pixel.
    xprop -id "$WF_WINDOW" -notype 32c _NET_WM_ICON > "$WF_TMP/net_wm_icon.txt" ||
        wf_fail "$name: cannot read the window's properties"
    convert "$root/usr/share/icons/hicolor/64x64/apps/whiskerfoam.png" -depth 8 rgba:"$WF_TMP/icon.rgba"
    python3 - "$WF_TMP/net_wm_icon.txt" "$WF_TMP/icon.rgba" <<'EOF' || wf_fail "$name: the window icon is not the game's"
import sys
text = open(sys.argv[1]).read()
if "=" not in text:
    sys.exit("no _NET_WM_ICON on the window: " + text.strip())
cardinals = [int(v) for v in text.split("=", 1)[1].replace(",", " ").split()]
rgba = open(sys.argv[2], "rb").read()
want = [64, 64] + [rgba[i + 3] << 24 | rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2] for i in range(0, len(rgba), 4)]
if cardinals[:len(want)] != want:
    sys.exit("_NET_WM_ICON holds %s..., the 64 px icon %s..." % (cardinals[:6], want[:6]))
EOF
    xdotool windowfocus --sync "$WF_WINDOW" 2>/dev/null
    xdotool key --window "$WF_WINDOW" Escape
    wf_wait_exit 20
    [ "$WF_STATUS" = 0 ] || wf_fail "$name: Escape gave exit status $WF_STATUS; stderr: $(cat "$elsewhere/err.txt")"
}

# The player's files and nothing else: resources links to the install tree.
check_player_dir() {
    [ -f "$1/imgui.ini" ] || wf_fail "no imgui.ini in $1: $(ls -la "$1" 2>&1)"
    [ "$(readlink "$1/resources")" = "$resources" ] || wf_fail "$1/resources points to '$(readlink "$1/resources")'"
    extra=$(cd "$1" && ls -A | grep -v -x -e resources -e imgui.ini)
    [ -z "$extra" ] || wf_fail "unexpected files in $1: $extra"
}

# One player, with only HOME: the XDG default.
home1="$WF_TMP/home1"
mkdir -p "$home1"
wf_play "first player" -u XDG_DATA_HOME HOME="$home1"
dir1="$home1/.local/share/whiskerfoam"
check_player_dir "$dir1"
cp "$dir1/imgui.ini" "$WF_TMP/imgui1.ini"
wf_note "first player: exit 0, $dir1 holds imgui.ini and the link"

# Another player with XDG_DATA_HOME set and a stale link from an older
# installation: their own imgui.ini, the link put right.
home2="$WF_TMP/home2"
dir2="$WF_TMP/xdg2/whiskerfoam"
mkdir -p "$home2" "$dir2"
ln -s /nonexistent/whiskerfoam/resources "$dir2/resources"
wf_play "second player" HOME="$home2" XDG_DATA_HOME="$WF_TMP/xdg2"
check_player_dir "$dir2"
[ -z "$(ls -A "$home2")" ] || wf_fail "the game wrote into HOME although XDG_DATA_HOME was set: $(ls -A "$home2")"
cmp -s "$dir1/imgui.ini" "$WF_TMP/imgui1.ini" || wf_fail "the second player's run changed the first player's imgui.ini"
wf_note "second player: exit 0, own imgui.ini in $dir2, stale link replaced"

extra=$(cd "$elsewhere" && ls -A | grep -v -x -e out.txt -e err.txt)
[ -z "$extra" ] || wf_fail "the game wrote into the directory it was started from: $extra"
snapshot | diff "$WF_TMP/root-before.txt" - > "$WF_TMP/root-diff.txt" ||
    wf_fail "the runs changed the install tree: $(cat "$WF_TMP/root-diff.txt")"
wf_note "install tree unchanged"

# Something the player put where the link belongs is left alone.
home3="$WF_TMP/home3"
mkdir -p "$home3/.local/share/whiskerfoam/resources"
touch "$home3/.local/share/whiskerfoam/resources/mine"
wf_start "$elsewhere" -u XDG_DATA_HOME HOME="$home3"
wf_wait_exit 20
[ "$WF_STATUS" = 1 ] || wf_fail "a directory in the link's place: exit status $WF_STATUS, expected 1"
grep -q "resources is not a link to the game's files" "$elsewhere/err.txt" || wf_fail "no message about the directory: $(cat "$elsewhere/err.txt")"
[ -f "$home3/.local/share/whiskerfoam/resources/mine" ] || wf_fail "the player's directory was touched"

# A missing installed resource stops start-up with a line naming it.
rm "$resources/pop.wav"
wf_start "$elsewhere" -u XDG_DATA_HOME HOME="$home1" ALSOFT_DRIVERS=null
wf_wait_exit 60
[ "$WF_STATUS" = 1 ] || wf_fail "pop.wav missing: exit status $WF_STATUS, expected 1; stderr: $(cat "$elsewhere/err.txt")"
grep -q 'resources/pop.wav' "$elsewhere/err.txt" || wf_fail "pop.wav missing: no line names it; stderr: $(cat "$elsewhere/err.txt")"
wf_note "missing installed pop.wav: exit 1, '$(grep 'resources/pop.wav' "$elsewhere/err.txt" | head -1)'"
echo "PASS"
