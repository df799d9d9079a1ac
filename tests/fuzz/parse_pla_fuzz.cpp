// Any bytes as a PLA file, with either PLA's widths: a parse either gives
// terms that fit the widths or rejects the file, and never crashes.
#include "emu/rom_set.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<unsigned char> bytes(data, data + size);
    const int widths[2][2] = {{8, 16}, {5, 8}};
    for (const auto& width : widths) {
        std::vector<PlaTerm> terms;
        bool accepted = parsePla(bytes, width[0], width[1], terms);
        if (accepted == terms.empty()) {
            std::abort();
        }
        for (const PlaTerm& term : terms) {
            if ((term.value & ~term.mask) || (term.mask >> width[0]) ||
                (term.outputs >> width[1])) {
                std::abort();
            }
        }
    }
    return 0;
}
