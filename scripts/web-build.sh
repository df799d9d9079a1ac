#!/bin/sh
# Builds the web tree (build/web): the portable libraries, the tools and
# the native tests for WebAssembly, and the browser clock's page in
# build/web/site.
set -e
cd "$(dirname "$0")/.."
scripts/setup.sh web
# Debian's emscripten finds its tools' JavaScript modules only here.
export NODE_PATH=/usr/share/nodejs
cmake -S . -B build/web -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake > /dev/null
cmake --build build/web -j2
