/*
 * Feeds small assembly sources to the assembler and checks the bytes, labels, listing and error
 * texts that come back. Most tests go through two helpers: one returns success with the program
 * and errors, the other expects success and hands back just the image. An image address is page *
 * 64 plus a program counter value, and the counter does not count upwards, so expected addresses
 * are either written out or computed with slotAddress. The last test works on real files, because
 * includes are looked up on disk.
 */
#include "asm/assembler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// A fresh assembler per call keeps labels, macros and .equ names of one source out of the next.
// The errors vector belongs to the caller, and callers that read errors.at(0) after several runs
// clear it in between, so that entry 0 comes from the latest run.
bool assemble(const std::string& source, AssembledProgram& program,
              std::vector<std::string>& errors) {
    Assembler assembler = makeOpenAssembler();
    return assembler.assembleText("test.asm", source, program, errors);
}

// The failure is recorded without stopping the test, so after a failed assembly the caller still
// gets an image, which may be empty. Check the size first where a test reads many addresses.
std::vector<unsigned char> assembleOk(const std::string& source) {
    AssembledProgram program;
    std::vector<std::string> errors;
    EXPECT_TRUE(assemble(source, program, errors));
    // Puts the assembler's own messages in the test output; the failed expectation above says only
    // that assembly did not succeed.
    for (const std::string& error : errors) {
        ADD_FAILURE() << error;
    }
    return program.image;
}

TEST(Assembler, PlacesInstructionsAlongTheProgramCounterSequence) {
    // Page 15 starts at 15 * 64 = 0x3C0. TYA is in slot 2, whose PC is 3, so it lands at 0x3C3 and
    // not 0x3C2; TDO in slot 6 lands at 0x3C0 + 63 = 0x3FF. The .page 2 line restarts at slot 0,
    // so TKA goes to 2 * 64 = 0x080.
    auto image = assembleOk(".page 15\nCLA\nTAY\nTYA\nTMA\nTAM\nRETN\nTDO\n.page 2\nTKA\n");
    ASSERT_EQ(image.size(), 2048u);
    // Slots 0-6 of page 15 are PCs 0, 1, 3, 7, 15, 31, 63.
    const unsigned expected[][2] = {{0x3C0, 0x7F}, {0x3C1, 0x20}, {0x3C3, 0x23}, {0x3C7, 0x21},
                                    {0x3CF, 0x27}, {0x3DF, 0x0F}, {0x3FF, 0x0A}, {0x080, 0x08}};
    for (const auto& e : expected) {
        EXPECT_EQ(image[e[0]], e[1]) << std::hex << e[0];
    }
    // The first slot where the counter stops filling up with ones: 63 shifted left within six
    // bits, with a 0 coming in, is 62.
    EXPECT_EQ(Assembler::slotAddress(0, 7), 62u);
}

TEST(Assembler, SectionsArePackedWhereBestFitWouldLeaveOneOut) {
    // Chapter 1 full but for 9 slots on page 30 and 6 on page 31. Sections
    // of 5, 4, 3 and 3 fit only as 5 + 4 and 3 + 3; best fit puts the 5 on
    // page 31 and has no room left for the last 3.
    std::string source;
    // Pages 16 to 31 are chapter 1. Filling 55 slots of page 30 leaves 9 free, and 58 of page 31
    // leaves 6.
    for (int page = 16; page < 32; ++page) {
        source += ".page " + std::to_string(page) + "\n";
        const int fill = page == 30 ? 55 : page == 31 ? 58 : 64;
        for (int i = 0; i < fill; ++i) {
            source += "TAY\n";
        }
    }
    std::string sections;
    int label = 0;
    // The sizes add up to 15, exactly the free room, so one badly placed section leaves another
    // without a page. They are not given in descending order, so the packing cannot lean on source
    // order.
    for (int size : {3, 5, 3, 4}) {
        // CLA appears once per section, as its first instruction; the filler is TAY and the rest
        // of a section is TMA. Counting 0x7F bytes therefore counts placed sections. The numbered
        // labels keep the sections from defining the same name twice.
        sections += ".section 1\nS" + std::to_string(label++) + ": CLA\n";
        for (int i = 1; i < size; ++i) {
            sections += "TMA\n";
        }
    }
    const std::vector<unsigned char> image = assembleOk(source + sections);
    ASSERT_EQ(image.size(), 2048u);
    int cla = 0;
    for (unsigned address = 30 * 64; address < 32 * 64; ++address) {
        cla += image[address] == 0x7F;
    }
    EXPECT_EQ(cla, 4); // every section placed

    AssembledProgram program;
    std::vector<std::string> errors;
    // One more section of a single instruction brings the total to 16 for 15 free slots, so no
    // arrangement can work and the assembler has to report it.
    EXPECT_FALSE(assemble(source + sections + ".section 1\nCLA\n", program, errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("no page of chapter 1 has room"), std::string::npos) << errors[0];
    // 16 instructions of sections for 15 slots: it says by how much.
    EXPECT_NE(errors[0].find("sections need 1 more than its free room"), std::string::npos)
        << errors[0];
}

// The operand's bits are stored in reverse order in the low bits of the opcode, across the width
// of that operand. With four bits, TCY 1 is 0001 reversed to 1000, giving 0x48. LDX reverses three
// bits, so 4 (100) becomes 001 and gives 0x29. The bit instructions reverse two, so SBIT 2 (10)
// becomes 01 and gives 0x31. A value such as 0, 9 or 15 reads the same both ways and cannot show a
// missing reversal.
TEST(Assembler, ConstantsUseTheReversedNibble) {
    const struct {
        const char* line;
        unsigned opcode;
    } cases[] = {
        {"TCY 1", 0x48},   {"TCY 0", 0x40},    {"TCY 15", 0x4F},   {"YNEC 1", 0x58},
        {"TCMIY 3", 0x6C}, {"AC1AC 0", 0x70},  {"AC1AC 14", 0x77}, {"LDX 4", 0x29},
        {"LDX 1", 0x2C},   {"LDP 8", 0x11},    {"LDP 15", 0x1F},   {"SBIT 0", 0x30},
        {"SBIT 2", 0x31},  {"SBIT 1", 0x32},   {"RBIT 3", 0x37},   {"TBIT1 2", 0x39},
        {"TCY 2+3", 0x4A}, {"TCY 0x0A", 0x45}, {"TCY 0b11", 0x4C}, {"TCY TEN - 1", 0x49},
    };
    for (const auto& c : cases) {
        // Slot 0 of page 0 is address 0, so the instruction under test is image[0]. TEN is defined
        // for every case, though just the last one uses it.
        auto image = assembleOk(std::string(".equ TEN 10\n.page 0\n") + c.line + "\n");
        EXPECT_EQ(image[0], c.opcode) << c.line;
    }
}

TEST(Assembler, BranchesCarryTheTargetsRawPc) {
    // The four instructions take PCs 0, 1, 3 and 7, so "here" in slot 2 is PC 3 and "there" in
    // slot 3 is PC 7. A branch holds that PC unreversed in its low six bits, unlike a constant: BR
    // there is 0x80 | 7 and CALL here is 0xC0 | 3.
    auto image = assembleOk(".page 1\n"
                            "        BR there\n"
                            "        CALL here\n"
                            "here:   TCY 1\n"
                            "there:  BR here\n");
    EXPECT_EQ(image[64 + 0], 0x80 | 7);
    EXPECT_EQ(image[64 + 1], 0xC0 | 3);
    EXPECT_EQ(image[64 + 7], 0x80 | 3);
}

TEST(Assembler, FarTargetsNeedLdpAndComc) {
    // Page 17 is page 1 of chapter 1, so reaching it takes COMC as well as LDP 1. After the CALL,
    // BR near needs no new LDP even though LDP 1 came earlier, because the call returns to this
    // page; the second COMC undoes the first. LDP also accepts a label and uses that label's page.
    auto image = assembleOk(".page 0\n"
                            "        LDP far\n"
                            "        BR far\n"
                            "        COMC\n"
                            "        LDP 1\n"
                            "        CALL other\n"
                            "        COMC\n"
                            "        BR near    ; back in chapter 0 after the call\n"
                            "near:   LDP 0\n"
                            "        BR near\n"
                            ".page 5\n"
                            "far:    RETN\n"
                            ".page 17\n"
                            "other:  RETN\n");
    EXPECT_EQ(image[0], 0x10 | 0xA); // LDP 5: C = 5 reversed into the low nibble
    EXPECT_EQ(image[1], 0x80);
}

// \@ becomes a number that differs per expansion, so two uses of SKIPZ define nz1 and nz2 instead
// of one label twice. SKIPZ is five instructions, so two of them fill slots 0 to 9 and the LDP
// from JMP is in slot 10. Page 2 is 0010, reversed to 0100, hence 0x10 | 0x4.
TEST(Assembler, Macros) {
    AssembledProgram program;
    std::vector<std::string> errors;
    ASSERT_TRUE(assemble(".macro JMP target\n"
                         "        LDP \\target\n"
                         "        BR \\target\n"
                         ".endm\n"
                         ".macro SKIPZ cell\n"
                         "        TCY \\cell\n"
                         "        MNEZ\n"
                         "        BR nz\\@\n"
                         "        CLA\n"
                         "nz\\@:  TAM\n"
                         ".endm\n"
                         ".page 0\n"
                         "start:  SKIPZ 3\n"
                         "        SKIPZ 4\n"
                         "        JMP far\n"
                         ".page 2\n"
                         "far:    JMP start\n",
                         program, errors))
        << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(program.labels.at("start"), 0u);
    EXPECT_EQ(program.labels.count("nz1"), 1u);
    EXPECT_EQ(program.labels.count("nz2"), 1u);
    EXPECT_EQ(program.image[Assembler::slotAddress(0, 10)], 0x10 | 0x4); // LDP 2
    EXPECT_EQ(program.image[128], 0x10);                                 // LDP 0 at far
    errors.clear();
    EXPECT_FALSE(assemble(".macro M a\nTCY \\a\n.endm\n.page 0\nM\n", program, errors));
    EXPECT_EQ(errors.at(0), "test.asm:5: error: macro M takes 1 arguments");
    errors.clear();
    EXPECT_FALSE(assemble(".macro M\nCLA\n", program, errors));
    EXPECT_EQ(errors.at(0), "test.asm:1: error: .macro M has no .endm");
}

TEST(Assembler, ListingShowsAddressOpcodeAndSource) {
    AssembledProgram program;
    std::vector<std::string> errors;
    ASSERT_TRUE(assemble(".page 15\nstart: TCY 1 ; one\n       BR start\n", program, errors));
    // A listing line holds the address in hex, the opcode, the file and line, then the source text
    // as written, comment included. BR start shows 80 because start is at PC 0 of its page.
    EXPECT_NE(program.listing.find("3C0  48  test.asm:2  start: TCY 1 ; one"), std::string::npos)
        << program.listing;
    EXPECT_NE(program.listing.find("3C1  80  test.asm:3"), std::string::npos);
    EXPECT_EQ(program.labels.at("start"), 0x3C0u);
}

TEST(Assembler, EveryMistakeIsReportedWithFileAndLine) {
    std::string fullPage = ".page 3\n";
    for (int i = 0; i < 65; ++i) {
        fullPage += "CLA\n";
    }
    // Each source holds one mistake, so the first error must be the one named. In the chapter
    // case, page 19 is page 3 of chapter 1: LDP 3 is already right and just COMC is lacking. AC1AC
    // 15 is refused because its bits would give 0x7F, the opcode of CLA.
    const struct {
        const char* name;
        std::string source;
        std::string error;
    } cases[] = {
        {"unknown mnemonic", ".page 0\nFOO 3\n", "test.asm:2: error: unknown mnemonic 'FOO'"},
        {"constant over 15", ".page 0\nTCY 16\n",
         "test.asm:2: error: constant 16 is out of range for TCY (0 to 15)"},
        {"AC1AC 15 is CLA's opcode", ".page 0\nAC1AC 15\n",
         "test.asm:2: error: constant 15 is out of range for AC1AC (0 to 14)"},
        {"negative constant", ".page 0\nLDX -1\n",
         "test.asm:2: error: constant -1 is out of range for LDX (0 to 7)"},
        {"bit 4", ".page 0\nSBIT 4\n",
         "test.asm:2: error: constant 4 is out of range for SBIT (0 to 3)"},
        {"far BR without LDP", ".page 0\nBR far\n.page 3\nfar: CLA\n",
         "test.asm:2: error: BR to 'far' on page 3 needs LDP 3 before it"},
        {"LDP of the wrong page", ".page 0\nLDP 2\nCALL far\n.page 3\nfar: CLA\n",
         "test.asm:3: error: CALL to 'far' on page 3 needs LDP 3 before it"},
        {"other chapter without COMC", ".page 0\nLDP 3\nBR far\n.page 19\nfar: CLA\n",
         "test.asm:3: error: BR to 'far' in chapter 1 needs COMC before it"},
        {"near BR after LDP elsewhere", ".page 0\nhere: LDP 2\nBR here\n",
         "test.asm:3: error: BR to 'here' on this page comes after LDP 2"},
        {"full page", fullPage, "test.asm:66: error: page 3 is full: a page holds 64 instructions"},
        {"image over 2048 bytes", ".page 32\nCLA\n",
         "test.asm:1: error: page 32 is past the end of the 2048-byte ROM (pages 0 to 31)"},
        {"no .page", "CLA\n", "test.asm:1: error: instruction before the first .page"},
        {"unknown label", ".page 0\nBR nowhere\n", "test.asm:2: error: unknown label 'nowhere'"},
        {"label twice", ".page 0\na: CLA\na: CLA\n", "test.asm:3: error: 'a' is defined twice"},
        {"operand on a plain instruction", ".page 0\nCLA 3\n",
         "test.asm:2: error: CLA takes no operand"},
        {"missing operand", ".page 0\nTCY\n", "test.asm:2: error: missing operand"},
        {"unknown name", ".page 0\nTCY LIMIT\n", "test.asm:2: error: unknown name 'LIMIT'"},
        {"label at the end", ".page 0\nCLA\nend:\n",
         "test.asm:3: error: label 'end' names no instruction"},
        {"unknown directive", ".org 5\n", "test.asm:1: error: unknown directive '.org'"},
        {"include not found", ".include \"nothere.inc\"\n",
         "test.asm:1: error: cannot find the include file 'nothere.inc'"},
    };
    for (const auto& c : cases) {
        AssembledProgram program;
        std::vector<std::string> errors;
        EXPECT_FALSE(assemble(c.source, program, errors)) << c.name;
        ASSERT_FALSE(errors.empty()) << c.name;
        EXPECT_EQ(errors[0], c.error) << c.name;
        // A failed run leaves no partial image that could be taken for a ROM.
        EXPECT_TRUE(program.image.empty()) << c.name;
    }
}

// The three mistakes are of different kinds: an unknown mnemonic, a constant out of range and an
// unresolved label. None may stop the search for the others or cause a follow-on error.
TEST(Assembler, ReportsAllMistakesAtOnce) {
    AssembledProgram program;
    std::vector<std::string> errors;
    EXPECT_FALSE(assemble(".page 0\nFOO\nTCY 99\nBR nowhere\n", program, errors));
    EXPECT_EQ(errors.size(), 3u);
}

TEST(Assembler, IncludesReportTheirOwnFileAndLine) {
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / "quill_asm_include_test";
    fs::create_directories(folder / "inc");
    {
        std::ofstream(folder / "inc" / "words.inc") << "; word table\n.equ WORD_SEVEN 7\n";
        std::ofstream(folder / "inc" / "bad.inc") << "\n\nTCY 42\n";
        std::ofstream(folder / "main.asm") << ".include \"words.inc\"\n.page 0\nTCY WORD_SEVEN\n";
        std::ofstream(folder / "broken.asm") << ".page 0\n.include \"bad.inc\"\n";
        std::ofstream(folder / "loop.asm") << ".include \"loop.asm\"\n";
    }
    Assembler assembler = makeOpenAssembler();
    // main.asm is one folder above words.inc, so the include is found through this list.
    assembler.includeFolders.push_back((folder / "inc").string());
    AssembledProgram program;
    std::vector<std::string> errors;
    ASSERT_TRUE(assembler.assembleFile((folder / "main.asm").string(), program, errors));
    EXPECT_EQ(program.image[0], 0x40 | 0xE);

    // The errors were not cleared after the successful run, so the count of one also shows that
    // success left the vector empty. The message names the included file and its line, not the
    // .include line in broken.asm.
    EXPECT_FALSE(assembler.assembleFile((folder / "broken.asm").string(), program, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], (folder / "inc" / "bad.inc").string() +
                             ":3: error: constant 42 is out of range for TCY (0 to 15)");
    errors.clear();
    // A file that includes itself must end in one error, not in endless nesting.
    EXPECT_FALSE(assembler.assembleFile((folder / "loop.asm").string(), program, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("includes itself"), std::string::npos);
    errors.clear();
    EXPECT_FALSE(assembler.assembleFile((folder / "absent.asm").string(), program, errors));
    EXPECT_EQ(errors.at(0), (folder / "absent.asm").string() + ": error: cannot read the file");
    // A failed ASSERT above returns before this and leaves the folder behind. The next run copes,
    // since create_directories accepts an existing folder and the streams overwrite the files.
    fs::remove_all(folder);
}

} // namespace
