#!/bin/sh
# Installs every Debian 12 package Whiskerfoam needs to build, run and test.
# Idempotent: only missing packages are installed.
set -eu

PACKAGES="
build-essential cmake ninja-build pkg-config git
libsfml-dev libimgui-dev libfreetype-dev libstb-dev
libmpg123-dev libopenal-dev libvorbis-dev libmp3lame-dev libxi-dev
fonts-quicksand
libgtest-dev libbenchmark-dev
xvfb xauth libgl1-mesa-dri mesa-utils xdotool imagemagick sox libx11-dev gdb
clang libclang-rt-14-dev clang-format-14
python3 python3-matplotlib
dpkg-dev file lintian desktop-file-utils appstream x11-utils
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

echo "Installing:$missing"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
