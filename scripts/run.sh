#!/bin/sh
# Sets up the machine, builds Quillomat and runs it with the open ROM set.
# Until the Windows program exists this runs the headless runner: the clock
# starts as the program starts it, at the PC's time, Time is pressed, and
# the display text and what the clock said are reported.
set -e
cd "$(dirname "$0")/.."
scripts/build.sh
wav="$(pwd)/build/quillomat-time.wav"
echo
echo "The VoxClock 3 with the open ROM set (build/native/roms), headless:"
build/native/quillrun --roms build/native/roms --cold-start --pc-time --seconds 7 \
    --press Time@3.5 --utterances --wav "$wav"
echo "What the clock said is in $wav"
