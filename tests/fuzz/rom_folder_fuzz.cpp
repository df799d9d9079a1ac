// The dump-file loader on a folder laid out from the bytes: each of the
// four files missing, empty, cut short, of its size, oversized, or a
// folder of that name, with the PLAs' text taken from the input. A load
// either succeeds with every file of its size and PLAs with terms, or says
// why in a sentence; it never crashes.
#include "fuzz_input.h"
#include "host/rom_loader.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path folder =
        fs::temp_directory_path() / ("quill_rom_fuzz_" + std::to_string(getpid()));
    static const char* const names[4] = {"mp1343.u1", "cm72010.u3", "tms1100_common1_micro.pla",
                                         "tms1100_vclock3_output.pla"};
    static const size_t sizes[4] = {2048, 4096, 0, 0};
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder / "vclock3");
    FuzzInput input(data, size);
    for (int i = 0; i < 4; ++i) {
        const uint8_t how = input.byte();
        const fs::path where = (how & 0x80 ? folder / "vclock3" : folder) / names[i];
        std::vector<unsigned char> bytes;
        switch (how & 7) {
        case 0: // missing
            continue;
        case 1: // a folder of that name
            fs::create_directories(where);
            continue;
        case 2: // empty
            break;
        case 3: // cut short
            bytes = input.bytes(input.byte());
            break;
        case 4: // oversized, sparse (seldom: reading it takes its while)
            if ((how & 0x70) != 0x70) {
                continue;
            }
            std::ofstream(where, std::ios::binary).put('1');
            fs::resize_file(where, kMaxDumpFileBytes + 1 + input.byte());
            continue;
        default: // text or bytes from the input, padded to the size
            bytes = input.bytes(sizes[i] ? sizes[i] : input.byte() * 8u);
            if (sizes[i]) {
                bytes.resize(sizes[i], 0);
            }
            break;
        }
        std::ofstream file(where, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    RomSet romSet;
    std::string error;
    const bool loaded = loadRomSet(folder.wstring(), romSet, error);
    if (loaded && !error.empty()) {
        std::abort();
    }
    if (loaded && (romSet.programRom.size() != 2048 || romSet.speechRom.size() != 4096 ||
                   romSet.microTerms.empty() || romSet.outputTerms.empty())) {
        std::abort();
    }
    if (!loaded && (error.empty() || error.back() != '.')) {
        std::abort();
    }
    return 0;
}
