// The clock's four dump files.
//
// A VoxClock 3 carries no firmware of its own in this emulator: the user
// supplies dumps of the clock's three chips. The microcontroller brings its
// 2048-byte program ROM (mp1343.u1) and two PLAs written out as text (the
// microinstruction PLA that decodes the opcodes, and the output PLA that
// drives the O lines); the speech chip's serial ROM (cm72010.u3) holds
// 4096 bytes of LPC frames. The host's loader finds, reads and checks them
// (host/rom_loader.h); this is what the board receives: the bytes, and the
// PLAs parsed into product terms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One product term of a PLA. A term matches input word w when
// (w & mask) == value; the PLA's result is the OR of the outputs of all
// matching terms.
struct PlaTerm {
    uint32_t mask = 0;
    uint32_t value = 0;
    uint32_t outputs = 0;
};

struct RomSet {
    std::vector<unsigned char> programRom; // 2048 opcodes
    std::vector<unsigned char> speechRom;  // 4096 bytes of speech data
    std::vector<unsigned char> microPla;   // text, as read
    std::vector<unsigned char> outputPla;  // text, as read
    std::vector<PlaTerm> microTerms;       // 8 inputs, 16 outputs
    std::vector<PlaTerm> outputTerms;      // 5 inputs, 8 outputs
};

inline constexpr std::size_t kProgramRomBytes = 2048;
inline constexpr std::size_t kSpeechRomBytes = 4096;

// Where PLA text was rejected: the first line that could not be read
// (counted from 1, with its first 60 bytes), or line 0 when the text holds
// no product term at all.
struct PlaProblem {
    std::size_t line = 0;
    std::string text;
    // What the file says of itself, for the loader's check that it is
    // whole: the product-term count of its .p directive (-1 when it has
    // none) and the term lines it holds (with and without a term).
    long declaredTerms = -1;
    std::size_t termLines = 0;
};

// Parses PLA text with n inputs and m outputs; false rejects the file.
bool parsePla(const std::vector<unsigned char>& bytes, int inputs, int outputs,
              std::vector<PlaTerm>& terms, PlaProblem* problem = nullptr);

// PLA result: OR of the outputs of every term matching the input word.
uint32_t evaluatePla(const std::vector<PlaTerm>& terms, uint32_t input);
