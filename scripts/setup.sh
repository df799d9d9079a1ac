#!/bin/sh
# Installs every Debian package the build and the tests need, and nothing
# that is already there.
set -e

# tzdata: the daylight-saving scenarios run the PC's clock in real time zones.
PACKAGES="g++ clang libclang-rt-14-dev cmake make googletest libgtest-dev libgmock-dev
libbenchmark-dev valgrind g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth
espeak-ng sox tzdata"
# `setup.sh speech`: also the synthesizers a speech ROM can be made from and
# the recognizer that scores it (scripts/build-speech-rom.sh, speech_score.py).
if [ "$1" = speech ]; then
    PACKAGES="$PACKAGES flite festival festvox-kallpc16k festvox-kdlpc16k festvox-us-slt-hts
pocketsphinx pocketsphinx-en-us"
fi
# `setup.sh web`: also the browser clock's build and tests: emscripten
# (with binaryen) builds the web tree, Node runs its tests, chromium is the
# browser the page's tests drive, npm brings their pinned packages.
# A Node.js from elsewhere that brings its own npm conflicts with Debian's
# npm package: that one is installed only when there is no npm.
if [ "$1" = web ]; then
    PACKAGES="$PACKAGES emscripten binaryen nodejs chromium"
    if ! command -v npm > /dev/null 2>&1; then
        PACKAGES="$PACKAGES npm"
    fi
fi
# `setup.sh measure`: also what the developer's measurements use: xdotool
# presses keys (idle_cpu.sh's talking minute, screenshots.sh), ImageMagick
# takes the screenshots.
if [ "$1" = measure ]; then
    PACKAGES="$PACKAGES xdotool imagemagick"
fi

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
if [ "$(id -u)" != 0 ]; then
    SUDO=sudo
fi

echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
# A fresh machine may have empty package lists; a stale one may name
# versions the mirror no longer has. Update in both cases.
if [ -z "$(ls -A /var/lib/apt/lists 2>/dev/null | grep -v -e lock -e partial)" ]; then
    $SUDO apt-get update
fi
if ! $SUDO apt-get install -y --no-install-recommends $missing; then
    $SUDO apt-get update
    $SUDO apt-get install -y --no-install-recommends $missing
fi
