# Builds for WebAssembly with Debian's emscripten: the portable libraries,
# the tools and the native tests (run under Node through the emulator
# below), and the browser clock's module (web/). Single-threaded: nothing
# here starts a thread.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Debian's emscripten finds its own tools' JavaScript modules (acorn) only
# through NODE_PATH: set for the configure step here, and for every link.
set(ENV{NODE_PATH} /usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)

# The loaders emscripten 3.1 writes take Node 20's fetch for a browser's
# and fail to read the .wasm file beside them.
find_program(QUILL_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${QUILL_NODE};--no-experimental-fetch" CACHE STRING "" FORCE)

# The one home of what this compiler's standard library lacks.
set(QUILL_WEB_COMPAT ${CMAKE_CURRENT_LIST_DIR}/emscripten_compat.h)
set(CMAKE_CXX_FLAGS_INIT "-fexceptions -include ${QUILL_WEB_COMPAT}")
# Programs run under Node read and write the machine's files directly and
# grow their memory as they need; the page's module sets its own flags.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions -sALLOW_MEMORY_GROWTH=1")
