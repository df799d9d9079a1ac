#!/bin/sh
# Sets up the machine, builds Quillomat and runs it with the open ROM set.
# With a display, Quillomat.exe starts under Wine from the distribution
# folder (build/win/dist/Quillomat: the program beside roms/). Without one,
# the headless runner runs the clock instead: it starts as the program
# starts it, at the PC's time, Time is pressed, and the display text and
# what the clock said are reported.
set -e
cd "$(dirname "$0")/.."
scripts/build.sh
dist="$(pwd)/build/win/dist/Quillomat"
if [ -n "$DISPLAY" ] || [ -n "$WAYLAND_DISPLAY" ]; then
    echo "Starting $dist/Quillomat.exe under Wine"
    cd "$dist"
    WINEPREFIX="${WINEPREFIX:-$(pwd)/../../wineprefix}" WINEDEBUG=-all exec wine Quillomat.exe
fi
wav="$(pwd)/build/quillomat-time.wav"
echo
echo "No display here, so the clock runs in the headless runner, with the open"
echo "ROM set (build/native/roms). The Windows program is in $dist."
build/native/quillrun --roms build/native/roms --cold-start --pc-time --seconds 7 \
    --press Time@3.5 --utterances --words firmware/words.inc --wav "$wav"
echo "What the clock said is in $wav"
