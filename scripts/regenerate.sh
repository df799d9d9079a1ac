#!/bin/sh
# Regenerates the committed files of the open ROM set that tools make from
# sources: the microinstruction PLA from firmware/instruction_set.txt and
# the output PLA.
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/native -j2 --target plagen
build/native/plagen -t firmware/instruction_set.txt -o firmware/tms1100_common1_micro.pla
build/native/plagen --output-pla -o firmware/tms1100_vclock3_output.pla
cp firmware/tms1100_common1_micro.pla tests/fuzz/pla_seeds/micro.pla
echo "Wrote firmware/tms1100_common1_micro.pla and firmware/tms1100_vclock3_output.pla"
