#!/bin/sh
# Regenerates the committed files of the open ROM set that tools make from
# sources: the microinstruction PLA from firmware/instruction_set.txt.
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/native -j2 --target plagen
build/native/plagen -t firmware/instruction_set.txt -o firmware/tms1100_common1_micro.pla
cp firmware/tms1100_common1_micro.pla tests/fuzz/pla_seeds/micro.pla
echo "Wrote firmware/tms1100_common1_micro.pla"
