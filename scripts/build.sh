#!/bin/sh
# Builds the native tree (portable libraries, tools, tests, benchmarks) and
# the Windows tree (cross-compiled with MinGW-w64).
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh

cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/native -j2

cmake -S . -B build/win -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake > /dev/null
cmake --build build/win -j2
