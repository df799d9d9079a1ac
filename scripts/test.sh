#!/bin/sh
# Sets up the machine, builds everything and runs every test: the native
# tests, the same under AddressSanitizer and UndefinedBehaviorSanitizer, the
# audio engine under ThreadSanitizer, a short fuzzing run of the PLA parser, and the Windows tests under Wine.
set -e
cd "$(dirname "$0")/.."
scripts/build.sh

echo "== native tests"
(cd build/native && ctest -j2 --output-on-failure)

echo "== native tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILL_SANITIZE=ON > /dev/null
cmake --build build/asan -j2
# The two-hour soak runs natively only: under the sanitizers it takes minutes.
(cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest -j2 --output-on-failure -E Soak)

echo "== the audio engine's threads under ThreadSanitizer"
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILL_TSAN=ON > /dev/null
cmake --build build/tsan -j2 --target engine_threads_test audio_engine_test
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build/tsan/tests/engine_threads_test
TSAN_OPTIONS="halt_on_error=1" build/tsan/tests/audio_engine_test

echo "== fuzzing the PLA parser and the settings reader"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILL_FUZZ=ON > /dev/null
cmake --build build/fuzz -j2 --target parse_pla_fuzz settings_fuzz
for target in parse_pla settings; do
    mkdir -p "build/fuzz/corpus_$target"
    "build/fuzz/tests/fuzz/${target}_fuzz" -max_total_time="${QUILL_FUZZ_SECONDS:-20}" \
        -max_len=4096 -print_final_stats=1 "build/fuzz/corpus_$target" \
        "tests/fuzz/${target#parse_}_seeds"
done

echo "== Windows tests under Wine"
(cd build/win && ctest --output-on-failure)

echo "All tests passed."
