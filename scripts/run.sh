#!/bin/sh
# Sets up the machine, builds Quillomat and runs it with the open ROM set.
set -e
cd "$(dirname "$0")/.."
scripts/build.sh
echo
echo "Built: the dump-file loader, the microcontroller core, the assembler"
echo "(build/native/tmsasm) and the PLA generator (build/native/plagen)."
echo "The Windows program and the headless runner are not built yet; once"
echo "they are, this command starts Quillomat.exe under Wine with the open"
echo "ROM set, or the headless runner when there is no display."
