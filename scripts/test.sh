#!/bin/sh
# Sets up the machine, builds everything and runs every test: the native
# tests, the same under AddressSanitizer and UndefinedBehaviorSanitizer, the
# audio engine under ThreadSanitizer, a short run of every fuzz target, the Windows
# tests under Wine, and the browser clock's (the native suite under Node, the
# page in headless Chromium).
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

echo "== fuzzing: a short run of every target"
scripts/fuzz.sh "${QUILL_FUZZ_SECONDS:-10}"

echo "== Windows tests under Wine"
(cd build/win && ctest --output-on-failure)

scripts/web-test.sh

echo "All tests passed."
