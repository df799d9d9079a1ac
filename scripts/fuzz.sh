#!/bin/sh
# Runs every fuzz target for SECONDS each (default 60), from its committed
# seeds and a corpus kept in build/fuzz. A crash or a sanitizer report
# fails the run; the input that caused it is left in build/fuzz.
#
#   scripts/fuzz.sh [SECONDS]
set -e
cd "$(dirname "$0")/.."
seconds="${1:-60}"
scripts/setup.sh
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILL_FUZZ=ON > /dev/null
targets="parse_pla settings settings_round_trip rom_folder speech_chip machine clock_time"
for target in $targets; do
    cmake --build build/fuzz -j2 --target "${target}_fuzz" > /dev/null
done
for target in $targets; do
    seeds="tests/fuzz/${target#parse_}_seeds"
    corpus="build/fuzz/corpus_$target"
    mkdir -p "$corpus"
    # Room for the largest seed, and never less than 4096 bytes.
    largest=$(find "$seeds" -type f -printf '%s\n' | sort -n | tail -1)
    max_len=$(( ${largest:-0} > 4096 ? ${largest:-0} : 4096 ))
    echo "== $target: $seconds s, inputs up to $max_len bytes"
    status=0
    (cd build/fuzz && "./tests/fuzz/${target}_fuzz" -max_total_time="$seconds" \
        -max_len="$max_len" -print_final_stats=1 "corpus_$target" "../../$seeds") \
        > "build/fuzz/$target.log" 2>&1 || status=$?
    grep -E "^stat::number_of_executed_units|^stat::new_units_added" "build/fuzz/$target.log" || true
    if [ "$status" != 0 ]; then
        tail -40 "build/fuzz/$target.log"
        echo "The $target fuzzer failed (exit $status); its input is in build/fuzz."
        exit 1
    fi
done
echo "Fuzzing found nothing."
