#!/bin/sh
# Sets up the machine, builds Quillomat and runs it with the open ROM set.
set -e
cd "$(dirname "$0")/.."
scripts/build.sh
echo
echo "Built: the emulated clock, the headless runner (build/native/quillrun,"
echo "build/win/quillrun.exe), the assembler (build/native/tmsasm) and the PLA"
echo "generator (build/native/plagen)."
echo "The open clock firmware and the Windows program are not built yet; once"
echo "they are, this command starts Quillomat.exe under Wine with the open"
echo "ROM set, or the headless runner when there is no display."
