/*
 * Checks the PLA generators by reading their text back with the emulator's own parser and
 * comparing what it decodes with known values. The generated text is also compared with the files
 * kept in the firmware folder, so a change to the instruction table or a generator means
 * regenerating those files. The last test covers the parser of the instruction table that the
 * micro-operation PLA is built from.
 */
#include "asm/pla_generator.h"
#include "emu/rom_set.h"
#include "emu/tms1100_core.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::vector<InstructionDef> builtInSet() {
    std::vector<InstructionDef> defs;
    std::string error;
    EXPECT_TRUE(parseInstructionSet(builtInInstructionSetText(), defs, error)) << error;
    return defs;
}

TEST(PlaGenerator, DecodesBackToTheTable) {
    std::string text = generateMicroPla(builtInSet());
    std::vector<unsigned char> bytes(text.begin(), text.end());
    Tms1100Core core;
    ASSERT_TRUE(parsePla(bytes, 8, 16, core.microTerms));
    // Eight inputs give 256 opcodes, and the generator writes one term for each.
    ASSERT_EQ(core.microTerms.size(), 256u);
    // Must run after microTerms is filled and before microOps is read, since it derives the second
    // from the first.
    core.buildDecodeTables();
    using C = Tms1100Core;
    // A value of 0 means that the opcode drives no micro-operation at all, as for 0xC5, which lies
    // in the CALL range.
    const struct {
        unsigned opcode;
        uint32_t micro;
    } cases[] = {
        {0x00, C::kMtp | C::kAtn | C::kNe},
        {0x02, C::kYtp | C::kAtn | C::kNe | C::kStsl},
        {0x09, 0},
        {0x24, C::kSto | C::kYtp | C::k15tn | C::kAuty | C::kC8},
        {0x3A, C::kCkn | C::kMtn | C::kCin | C::kC8},
        {0x6B, C::kCkm | C::kYtp | C::kCin | C::kAuty},
        {0x7E, C::kCkp | C::kAtn | C::kCin | C::kAuta | C::kC8},
        {0x7F, C::kAuta},
        {0xC5, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core.microOps[c.opcode], c.micro) << std::hex << c.opcode;
    }
}

TEST(PlaGenerator, CommittedFilesAreUpToDate) {
    const struct {
        const char* path;
        std::string expected;
    } files[] = {
        {QUILL_SOURCE_DIR "/firmware/tms1100_common1_micro.pla", generateMicroPla(builtInSet())},
        {QUILL_SOURCE_DIR "/firmware/tms1100_vclock3_output.pla", generateOutputPla()},
    };
    for (const auto& f : files) {
        // Binary mode keeps line endings as stored, so the comparison is byte for byte.
        std::ifstream file(f.path, std::ios::binary);
        ASSERT_TRUE(file) << f.path << ": run scripts/regenerate.sh";
        std::ostringstream contents;
        contents << file.rdbuf();
        EXPECT_EQ(contents.str(), f.expected) << f.path << ": run scripts/regenerate.sh";
    }
}

TEST(PlaGenerator, OutputPlaShowsDigitsOrPassesAToTheSpeechChip) {
    std::string text = generateOutputPla();
    std::vector<PlaTerm> terms;
    ASSERT_TRUE(parsePla(std::vector<unsigned char>(text.begin(), text.end()), 5, 8, terms));
    // Input bit 16 chooses the mode and the low four bits are the value. Without it, 7 gives the
    // segment pattern 0x07 and 10 gives a blank; with it, the value passes through, so 16 | 10
    // gives 10.
    const struct {
        unsigned input, output;
    } cases[] = {{0, 0x3F},  {7, 0x07},   {9, 0x6F},     {10, 0x00},   {11, 0x5C},
                 {12, 0x71}, {16 | 0, 0}, {16 | 10, 10}, {16 | 15, 15}};
    for (const auto& c : cases) {
        EXPECT_EQ(evaluatePla(terms, c.input), c.output) << c.input;
    }
}

TEST(InstructionSetTable, RejectsBadTables) {
    const std::string base = builtInInstructionSetText();
    const struct {
        const char* name;
        std::string text;
        std::string error;
    } cases[] = {
        {"the built-in table", base + "\n", ""},
        {"opcode twice", base + "7F  CLA2  -  AUTA\n", "line 60: opcode 127 appears twice"},
        {"bad micro-operation", "00-FF  X  -  FOO\n", "line 1: unknown micro-operation 'FOO'"},
        {"bad operand kind", "00-FF  X  word  -\n", "line 1: unknown operand kind 'word'"},
        {"gap", "00-FE  X  -  -\n", "opcode 0xFF is in no row"},
        {"bad range", "FF-00  X  -  -\n", "line 1: bad opcode range 'FF-00'"},
    };
    for (const auto& c : cases) {
        std::vector<InstructionDef> defs;
        std::string error;
        bool accepted = parseInstructionSet(c.text, defs, error);
        EXPECT_EQ(accepted, c.error.empty()) << c.name;
        if (!c.error.empty()) {
            EXPECT_EQ(error, c.error) << c.name;
        }
    }
}

} // namespace
