// The disassembler's output assembles back into the same bytes, for the
// open firmware and for any image, and names branch targets.
#include "asm/assembler.h"
#include "asm/disassembler.h"

#include <gtest/gtest.h>

#include <random>

namespace {

std::vector<InstructionDef> openInstructionSet() {
    std::vector<InstructionDef> set;
    std::string error;
    EXPECT_TRUE(parseInstructionSet(builtInInstructionSetText(), set, error)) << error;
    return set;
}

// The source's bytes, or a failure with the assembler's first errors.
::testing::AssertionResult assemblesTo(const std::string& source,
                                       const std::vector<unsigned char>& image) {
    Assembler assembler = makeOpenAssembler();
    AssembledProgram program;
    std::vector<std::string> errors;
    if (!assembler.assembleText("disassembly.asm", source, program, errors)) {
        auto failure = ::testing::AssertionFailure();
        for (std::size_t i = 0; i < errors.size() && i < 5; ++i) {
            failure << errors[i] << "\n";
        }
        return failure;
    }
    for (std::size_t i = 0; i < image.size(); ++i) {
        if (program.image[i] != image[i]) {
            return ::testing::AssertionFailure()
                   << "byte " << i << " is " << int(program.image[i]) << ", not " << int(image[i]);
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(Disassembler, TheOpenFirmwareComesBackByteForByte) {
    Assembler assembler = makeOpenAssembler();
    assembler.includeFolders.push_back(QUILL_SOURCE_DIR "/firmware");
    AssembledProgram firmware;
    std::vector<std::string> errors;
    ASSERT_TRUE(assembler.assembleFile(QUILL_SOURCE_DIR "/firmware/clock.asm", firmware, errors))
        << (errors.empty() ? "" : errors[0]);
    const std::string source = disassemble(firmware.image, openInstructionSet(), "mp1343.u1");
    EXPECT_TRUE(assemblesTo(source, firmware.image));
    // Written with labels, not raw opcodes: the firmware's own branches all
    // follow the assembler's rules.
    EXPECT_EQ(source.find(".op"), std::string::npos);
}

TEST(Disassembler, AnyImageComesBackByteForByte) {
    std::mt19937 random(7);
    for (int image = 0; image < 20; ++image) {
        std::vector<unsigned char> bytes(2048);
        for (unsigned char& byte : bytes) {
            byte = static_cast<unsigned char>(random());
        }
        EXPECT_TRUE(assemblesTo(disassemble(bytes, openInstructionSet()), bytes))
            << "random image " << image;
    }
}

TEST(Disassembler, LabelsBranchTargetsOnThePageTheBuffersGive) {
    const std::string program = R"(
        .page 0
start:  LDP 2
        CALL sub        ; page 2
        BR start        ; back on page 0 after the call
        .page 2
sub:    COMC
        BR far          ; chapter 1, page 2
        .page 18
far:    RETN
)";
    Assembler assembler = makeOpenAssembler();
    AssembledProgram assembled;
    std::vector<std::string> errors;
    ASSERT_TRUE(assembler.assembleText("program.asm", program, assembled, errors))
        << (errors.empty() ? "" : errors[0]);
    const std::string source = disassemble(assembled.image, openInstructionSet());
    EXPECT_NE(source.find("L000:   LDP 2\n        CALL L080\n        BR L000\n"), std::string::npos)
        << source;
    EXPECT_NE(source.find("L080:   COMC\n        BR L480\n"), std::string::npos) << source;
    EXPECT_NE(source.find(".page 18\nL480:   RETN"), std::string::npos) << source;
    EXPECT_TRUE(assemblesTo(source, assembled.image));
}

TEST(Disassembler, SettlesWhereTwoSetsOfLabelsGiveEachOther) {
    // Page 0: LDP 1, CLA, BR 15; page 1: three TAY, LDP 0, CLA, BR 1. With
    // neither CLA a label, each BR leaves its page and lands on the other's
    // CLA; with both CLAs labels, their runs restart there and each BR stays
    // on its own page, where neither lands on a CLA. Both sets of labels
    // keep every branch a label.
    std::vector<unsigned char> image(2048, 0);
    const unsigned char page0[] = {0x18, 0x7F, 0x8F, 0x20, 0x20};
    const unsigned char page1[] = {0x20, 0x20, 0x20, 0x10, 0x7F, 0x81};
    for (unsigned slot = 0; slot < sizeof page0; ++slot) {
        image[Assembler::slotAddress(0, slot)] = page0[slot];
    }
    for (unsigned slot = 0; slot < sizeof page1; ++slot) {
        image[Assembler::slotAddress(1, slot)] = page1[slot];
    }
    const std::string source = disassemble(image, openInstructionSet());
    EXPECT_EQ(source.find(".op"), std::string::npos) << source;
    EXPECT_TRUE(assemblesTo(source, image));
}

} // namespace
