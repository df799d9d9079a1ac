/*
 * Runs small assembled programs on an emulated core and compares its registers, RAM cells, output
 * writes and visited addresses with values worked out by hand. Most tests assemble a fragment onto
 * page 15, where execution starts, step it a counted number of instructions and then look at the
 * core. The first step after a reset is spent on an empty opcode, so a count is one more than the
 * instructions meant to run. The program flow tests with labels run until `halt` instead, with a
 * step limit, and use the trace to prove which path was taken.
 */
#include "asm/pla_generator.h"
#include "support/open_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// Puts the fragment on page 15 and ends it with a branch to itself, so a run that goes past the
// fragment stays in place. The string is taken by value because the separators are replaced in it.
std::string program(std::string lines) {
    std::replace(lines.begin(), lines.end(), '|', '\n');
    return ".page 15\n" + lines + "\nhalt: BR halt\n";
}

// Counts separators plus one: "CLA|AC1AC 4" gives 2. Every piece must assemble to exactly one
// instruction, `.op` included; a label or a comment on a piece of its own would make the run too
// long.
int instructionCount(const std::string& lines) {
    return 1 + static_cast<int>(std::count(lines.begin(), lines.end(), '|'));
}

// --------------------------------------------------------- instruction table

struct InstructionCase {
    const char* name;
    const char* lines;    // '|' separates instructions; runs on page 15 from reset
    unsigned k;           // K lines during the run
    // S is compared in every row, so unlike the others it needs a real value and cannot be left at
    // -1.
    int a, y, s, sl;      // expected registers after the last line; -1: any
    // Y of the cell, which is separate from the expected Y register: TCMIY, TAMIYC and TAMDYN move
    // Y after storing, so TAMIYC at Y = 15 leaves Y = 0 but its value in cell 15.
    int cellY, cellValue; // expected RAM cell (file 0); -1: none
};

// A = 7: CLA then AC1AC 6.
const InstructionCase kInstructionCases[] = {
    {"AC1AC adds the constant and one", "CLA|AC1AC 4", 0, 5, -1, 0, -1, -1, -1},
    {"AC1AC carries out of 15", "CLA|AC1AC 14|AC1AC 0", 0, 0, -1, 1, -1, -1, -1},
    {"AMAAC adds M with carry", "TCY 2|TCMIY 9|TCY 2|CLA|AC1AC 7|AMAAC", 0, 1, 2, 1, -1, 2, 9},
    {"DMAN from 0 borrows", "TCY 3|TCMIY 0|TCY 3|DMAN", 0, 15, 3, 0, -1, -1, -1},
    {"DMAN decrements M into A", "TCY 3|TCMIY 5|TCY 3|DMAN", 0, 4, 3, 1, -1, 3, 5},
    {"IMAC from 15 carries", "TCY 3|TCMIY 15|TCY 3|IMAC", 0, 0, 3, 1, -1, -1, -1},
    {"SAMAN 15 + 15 + 1 is 31", "TCY 3|TCMIY 15|TCY 3|CLA|SAMAN", 0, 15, 3, 1, -1, -1, -1},
    {"SAMAN M < A borrows", "TCY 3|TCMIY 3|TCY 3|CLA|AC1AC 4|SAMAN", 0, 14, 3, 0, -1, -1, -1},
    {"ALEM A = M", "TCY 3|TCMIY 5|TCY 3|CLA|AC1AC 4|ALEM", 0, 5, 3, 1, -1, -1, -1},
    {"ALEM A > M", "TCY 3|TCMIY 5|TCY 3|CLA|AC1AC 5|ALEM", 0, 6, 3, 0, -1, -1, -1},
    {"MNEA equal", "TCY 3|TCMIY 5|TCY 3|CLA|AC1AC 4|MNEA", 0, 5, 3, 0, -1, -1, -1},
    {"MNEA different", "TCY 3|TCMIY 5|TCY 3|CLA|MNEA", 0, 0, 3, 1, -1, -1, -1},
    {"MNEZ on zero", "TCY 3|TCMIY 0|TCY 3|MNEZ", 0, -1, 3, 0, -1, -1, -1},
    {"CPAIZ of 0", "CLA|CPAIZ", 0, 0, -1, 1, -1, -1, -1},
    {"CPAIZ of 3", "CLA|AC1AC 2|CPAIZ", 0, 13, -1, 0, -1, -1, -1},
    {"YNEA different sets SL", "TCY 3|CLA|AC1AC 4|YNEA", 0, 5, 3, 1, 1, -1, -1},
    {"YNEA equal clears SL", "TCY 5|CLA|AC1AC 4|YNEA", 0, 5, 5, 0, 0, -1, -1},
    {"DYN from 0", "TCY 0|DYN", 0, -1, 15, 0, -1, -1, -1},
    {"DYN from 4", "TCY 4|DYN", 0, -1, 3, 1, -1, -1, -1},
    {"IYC from 15", "TCY 15|IYC", 0, -1, 0, 1, -1, -1, -1},
    {"YNEC equal", "TCY 5|YNEC 5", 0, -1, 5, 0, -1, -1, -1},
    {"YNEC different", "TCY 5|YNEC 4", 0, -1, 5, 1, -1, -1, -1},
    {"TAMIYC stores and carries", "CLA|AC1AC 6|TCY 15|TAMIYC", 0, 7, 0, 1, -1, 15, 7},
    {"TAMDYN stores and borrows", "CLA|AC1AC 6|TCY 0|TAMDYN", 0, 7, 15, 0, -1, 0, 7},
    {"TAMZA stores and clears A", "CLA|AC1AC 6|TCY 4|TAMZA", 0, 0, 4, 1, -1, 4, 7},
    {"TAM stores", "CLA|AC1AC 6|TCY 4|TAM", 0, 7, 4, 1, -1, 4, 7},
    {"XMA exchanges", "TCY 2|TCMIY 9|TCY 2|CLA|AC1AC 2|XMA", 0, 9, 2, 1, -1, 2, 3},
    {"TMY", "TCY 2|TCMIY 9|TCY 2|TMY", 0, -1, 9, 1, -1, -1, -1},
    {"TMA", "TCY 2|TCMIY 9|TCY 2|TMA", 0, 9, 2, 1, -1, -1, -1},
    {"TYA", "TCY 6|TYA", 0, 6, 6, 1, -1, -1, -1},
    {"TAY", "CLA|AC1AC 6|TAY", 0, 7, 7, 1, -1, -1, -1},
    {"TBIT1 of a set bit", "TCY 1|TCMIY 4|TCY 1|TBIT1 2", 0, -1, 1, 1, -1, -1, -1},
    {"TBIT1 of a clear bit", "TCY 1|TCMIY 4|TCY 1|TBIT1 1", 0, -1, 1, 0, -1, -1, -1},
    {"TKA reads K", "TKA", 10, 10, -1, 1, -1, -1, -1},
    {"KNEZ with K = 0", "KNEZ", 0, -1, -1, 0, -1, -1, -1},
    {"KNEZ with K2", "KNEZ", 2, -1, -1, 1, -1, -1, -1},
    {"status is 1 after a non-C8 instruction", "CLA|AC1AC 0|TCY 3", 0, 1, 3, 1, -1, -1, -1},
};

// Each row gets a new core, so no register, latch or RAM cell carries over from the row before.
TEST(Tms1100Core, InstructionsOfTheOpenSet) {
    for (const InstructionCase& c : kInstructionCases) {
        OpenCore open;
        ASSERT_TRUE(open.load(program(c.lines))) << c.name;
        open.kLines = c.k;
        // "CLA|AC1AC 4" runs 3 steps: the empty opcode, CLA, and AC1AC, which leaves A = 0 + 4 + 1
        // = 5. Stopping there matters, since one more step would run the closing branch and S
        // would no longer be the last instruction's.
        open.run(1 + instructionCount(c.lines));
        Tms1100Core& core = open.core;
        if (c.a >= 0) {
            EXPECT_EQ(core.a, static_cast<unsigned>(c.a)) << c.name;
        }
        if (c.y >= 0) {
            EXPECT_EQ(core.y, static_cast<unsigned>(c.y)) << c.name;
        }
        EXPECT_EQ(core.s, static_cast<unsigned>(c.s)) << c.name;
        if (c.sl >= 0) {
            EXPECT_EQ(core.sl, static_cast<unsigned>(c.sl)) << c.name;
        }
        if (c.cellY >= 0) {
            EXPECT_EQ(open.cell(0, c.cellY), c.cellValue) << c.name;
        }
    }
}

// TKA, KNEZ and TKA make the three reads; TCY, TAY and the empty opcode after reset must add none.
// A ends as 5 from the second TKA.
TEST(Tms1100Core, KLinesAreReadOncePerKInstructionOnly) {
    OpenCore open;
    ASSERT_TRUE(open.load(program("TKA|TCY 3|KNEZ|TAY|TKA")));
    open.kLines = 5;
    open.run(6);
    EXPECT_EQ(open.kReads, 3);
    EXPECT_EQ(open.core.a, 5u);
}

// --------------------------------------------------------- RAM and X, PB

TEST(Tms1100Core, RamBitOperationsAddressBitsInReversedOrder) {
    // Low opcode bits 00, 01, 10, 11 name RAM bits 0, 2, 1, 3.
    const struct {
        unsigned opcode;
        unsigned before;
        unsigned after;
    } cases[] = {
        {0x30, 0x0, 0x1}, {0x31, 0x0, 0x4}, {0x32, 0x0, 0x2}, {0x33, 0x0, 0x8},
        {0x34, 0xF, 0xE}, {0x35, 0xF, 0xB}, {0x36, 0xF, 0xD}, {0x37, 0xF, 0x7},
    };
    for (const auto& c : cases) {
        OpenCore open;
        // TCMIY moves Y on to 7 after storing, so Y is set to 6 again before the bit operation.
        // With opcode 0x31 the cell goes from 0 to 4, as low bits 01 name bit 2; 0x35 clears the
        // same bit, 0xF to 0xB.
        std::string source =
            "TCY 6|TCMIY " + std::to_string(c.before) + "|TCY 6|.op " + std::to_string(c.opcode);
        ASSERT_TRUE(open.load(program(source)));
        open.run(1 + instructionCount(source));
        EXPECT_EQ(open.cell(0, 6), c.after) << "opcode " << c.opcode;
    }
}

// Raw opcodes show the reversal that a mnemonic's operand hides. 0x29 ends in the three bits 001,
// which give X = 100, or 4; 0x11 ends in the four bits 0001, which give PB = 1000, or 8.
TEST(Tms1100Core, XAndPageBufferTakeTheReversedConstant) {
    OpenCore open;
    ASSERT_TRUE(open.load(program(".op 0x29|.op 0x11")));
    open.run(3);
    EXPECT_EQ(open.core.x, 4u);
    EXPECT_EQ(open.core.pb, 8u);

    // COMX flips the top bit of X; a file change takes effect for the next
    // instruction's RAM cell.
    ASSERT_TRUE(open.load(program("LDX 1|COMX|TCY 2|TCMIY 12")));
    // The second load starts over from reset, so the empty opcode is counted again: 1 + 4. X goes
    // from 1 to 5, and the 12 must land in file 5, not file 1.
    open.run(5);
    EXPECT_EQ(open.core.x, 5u);
    EXPECT_EQ(open.cell(5, 2), 12);
}

TEST(Tms1100Core, StoWinsOverCkmAndSbitSetsTheBitInA) {
    // A PLA that also gives TCMIY the STO column and SBIT 0x30 STO.
    std::vector<InstructionDef> defs;
    std::string error;
    ASSERT_TRUE(parseInstructionSet(builtInInstructionSetText(), defs, error));
    // The extra micro-operation is added to those already there, and it must be in place before
    // the PLA is generated from the definitions.
    for (InstructionDef& def : defs) {
        if (def.mnemonic == "TCMIY" || def.mnemonic == "SBIT") {
            def.microOps |= Tms1100Core::kSto;
        }
    }
    OpenCore open;
    // A is 0 + 1 + 1 = 2 when both stores happen, a value that differs from the constant 9 and
    // from the 8 put into cell 4 below. Had SBIT worked on M, cell 4 would become 8 | 1 = 9
    // instead of 3.
    std::string source = "CLA|AC1AC 1|TCY 3|TCMIY 9|TCY 4|.op 0x30";
    ASSERT_TRUE(open.load(program(source), generateMicroPla(defs)));
    open.cell(0, 4) = 8;
    open.run(1 + instructionCount(source));
    EXPECT_EQ(open.cell(0, 3), 2);     // A, not the constant 9
    EXPECT_EQ(open.cell(0, 4), 2 | 1); // A with bit 0 set, not M's 8
}

// --------------------------------------------------------------- outputs

TEST(Tms1100Core, RLinesReportLatchChangesOfLines0To10) {
    OpenCore open;
    ASSERT_TRUE(open.load(program("TCY 10|SETR|TCY 0|SETR|TCY 10|RSTR|LDX 4|SETR|RSTR")));
    open.run(10);
    EXPECT_EQ(open.rWrites, (std::vector<unsigned>{0x400, 0x401, 0x001, 0x001, 0x001}));
    EXPECT_EQ(open.core.r, 0x1u);
    // R26 is set in the latch only.
    OpenCore latch;
    ASSERT_TRUE(latch.load(program("LDX 4|TCY 10|SETR")));
    latch.run(4);
    EXPECT_EQ(latch.core.r, 1u << 26);
    // The one SETR is still reported, with no line set, because bit 26 lies outside the reported
    // lines.
    EXPECT_EQ(latch.rWrites, (std::vector<unsigned>{0}));
}

TEST(Tms1100Core, TdoSendsTheOutputPlaOfSlAndA) {
    OpenCore open;
    // SL from YNEA (Y != A), then A = 6 and TDO.
    ASSERT_TRUE(open.load(program("TCY 1|CLA|YNEA|AC1AC 5|TDO|TCY 6|YNEA|TDO")));
    open.run(9);
    // The first TDO has SL = 1 and A = 6, giving 0xB6. YNEA with Y = A = 6 then clears SL, and the
    // second TDO gives 0xA6.
    EXPECT_EQ(open.oWrites, (std::vector<unsigned>{0xA0 | 0x10 | 6, 0xA0 | 6}));
}

TEST(Tms1100Core, AnEnormousOutputPlaIsATableOfItsFiveInputs) {
    // A million terms, most of them the same: what TDO sends is decided
    // when the set is loaded, so the terms are never searched at run time.
    OpenCore open;
    ASSERT_TRUE(open.load(program("TCY 1|CLA|YNEA|AC1AC 5|TDO|TCY 6|YNEA|TDO")));
    // A term holds a mask, the value the masked input must equal, and the outputs it gives. The
    // input is SL in bit 4 above A: 0x16 at the first TDO matches these terms alone, and 0x06 at
    // the second matches just the one added below.
    std::vector<PlaTerm> terms(1000000, PlaTerm{0x1F, 0x16, 0x03}); // SL and A = 6
    terms.push_back(PlaTerm{0x10, 0x00, 0x40});                    // SL clear
    open.core.outputTerms = terms;
    // Changing the terms has no effect on TDO until the tables are built from them again.
    open.core.buildDecodeTables();
    open.core.reset();
    // The reset itself writes to O, so the log is emptied to leave the two TDO writes alone in it.
    open.oWrites.clear();
    open.run(9);
    EXPECT_EQ(open.oWrites, (std::vector<unsigned>{0x03, 0x40}));
}

TEST(Tms1100Core, ResetOutputsAndFirstInstruction) {
    OpenCore open;
    ASSERT_TRUE(open.load(program("TCY 9")));
    open.core.a = 3;
    open.core.x = 2;
    open.core.ram[5] = 7;
    open.core.reset();
    // Both zeros come from the single reset above, which reports the R lines twice and O once;
    // loading leaves the logs empty.
    EXPECT_EQ(open.rWrites, (std::vector<unsigned>{0, 0}));
    EXPECT_EQ(open.oWrites, (std::vector<unsigned>{0xA0}));
    // The empty opcode: S becomes 1, the ROM address 0x3C0; A, X and RAM stay.
    open.run(1);
    EXPECT_EQ(open.core.s, 1u);
    // Page 15 times 64 words, with PC 0: the word holding TCY 9. PC has already moved on to 1,
    // although that instruction runs in the next step.
    EXPECT_EQ(open.core.romAddress, 0x3C0u);
    EXPECT_EQ(open.core.pc, 1u);
    EXPECT_EQ(open.core.a, 3u);
    EXPECT_EQ(open.core.x, 2u);
    EXPECT_EQ(open.core.ram[5], 7);
    open.run(1);
    EXPECT_EQ(open.core.y, 9u);
}

// -------------------------------------------------------- program flow

TEST(Tms1100Core, ProgramCounterRunsItsShiftSequence) {
    std::set<unsigned> seen;
    unsigned pc = 0;
    std::vector<unsigned> start;
    for (int i = 0; i < 64; ++i) {
        seen.insert(pc);
        if (i < 12) {
            start.push_back(pc);
        }
        pc = Tms1100Core::nextPc(pc);
    }
    // Back at 0 after 64 steps with 64 different values seen: the sequence reaches every word of a
    // page exactly once before repeating.
    EXPECT_EQ(pc, 0u);
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(start, (std::vector<unsigned>{0, 1, 3, 7, 15, 31, 63, 62, 61, 59, 55, 47}));
    EXPECT_EQ(Tms1100Core::nextPc(0x1F), 0x3Fu);
    // Shifting in another 1 would leave 63 at 63 for good, so here a 0 has to come in.
    EXPECT_EQ(Tms1100Core::nextPc(0x3F), 0x3Eu);
}

TEST(Tms1100Core, BranchesTestTheStatusThePreviousInstructionLeft) {
    OpenCore open;
    ASSERT_TRUE(open.load(".page 15\n"
                          "        CLA\n"
                          "        AC1AC 0    ; no carry: status 0\n"
                          "        BR wrong   ; not taken\n"
                          "        TCY 1\n"
                          "        CLA\n"
                          "        AC1AC 0\n"
                          "        CALL wrong ; not taken either\n"
                          "        TCY 1\n"
                          "        BR right   ; TCY left status 1\n"
                          "wrong:  TCY 7\n"
                          "right:  TCY 2\n"
                          "halt:   BR halt\n"));
    ASSERT_TRUE(open.runTo("halt", 20));
    EXPECT_EQ(open.core.y, 2u);
    EXPECT_EQ(open.core.cl, 0u);
    // Y cannot show a wrong branch, since `wrong` falls through into `right` and ends with Y = 2
    // as well. The visit count is what catches it.
    EXPECT_EQ(open.visits("wrong"), 0);
}

TEST(Tms1100Core, OneLevelOfSubroutine) {
    OpenCore open;
    ASSERT_TRUE(open.load(".page 15\n"
                          "        CALL sub1\n"
                          "back:   TCY 1\n"
                          "halt:   BR halt\n"
                          "sub1:   CALL sub2  ; inside: SR and CS stay\n"
                          "never:  TCY 7\n"
                          "sub2:   RETN       ; to the first caller's successor\n"));
    ASSERT_TRUE(open.runTo("halt", 20));
    // If the inner CALL had saved its own return address, RETN would go to `never` and load Y with
    // 7.
    EXPECT_EQ(open.core.y, 1u);
    EXPECT_EQ(open.core.cl, 0u);
    EXPECT_EQ(open.visits("never"), 0);
}

TEST(Tms1100Core, RetnOutsideASubroutineOnlyLoadsThePage) {
    OpenCore open;
    ASSERT_TRUE(open.load(".page 15\n"
                          "        LDP 6\n"
                          "        RETN\n"
                          "        TCY 1\n"
                          ".page 6\n"
                          "        TCY 2\n"
                          "        TCY 3\n"
                          "there:  TCY 4      ; third slot, where PC points after RETN\n"
                          "halt:   BR halt\n"));
    ASSERT_TRUE(open.runTo("halt", 20));
    EXPECT_EQ(open.core.y, 4u);
    // Entries 0 and 1 are LDP and RETN. RETN changes the page but PC runs on through its shift
    // sequence, 0, 1, 3, so the words at 0 and 1 of page 6 are passed over.
    EXPECT_EQ(open.trace[2], open.labelAddress("there"));
}

// COMC and LDP merely prepare the chapter and page: the instructions after them are still fetched
// from the old place until a branch or call is taken. Page 18 is chapter 1, page 2 (16 + 2), and
// the second COMC selects chapter 0 again for the way home.
TEST(Tms1100Core, FarBranchesAndCallsAcrossPagesAndChapters) {
    OpenCore open;
    ASSERT_TRUE(open.load(".page 15\n"
                          "        LDP 4\n"
                          "        CALL sub    ; page 4: PA and PB swap\n"
                          "        TAY         ; back on page 15 with A from sub\n"
                          "        COMC\n"
                          "        LDP 2\n"
                          "        BR far      ; chapter 1, page 2\n"
                          ".page 4\n"
                          "sub:    CLA\n"
                          "        AC1AC 8\n"
                          "        RETN\n"
                          ".page 18\n"
                          "far:    TCY 3\n"
                          "        COMC\n"
                          "        LDP 15\n"
                          "        BR home\n"
                          ".page 15\n"
                          "home:   TCMIY 11\n"
                          "halt:   BR halt\n"));
    ASSERT_TRUE(open.runTo("halt", 40));
    EXPECT_EQ(open.labelAddress("far") >> 10, 1u);
    EXPECT_EQ(open.cell(0, 3), 11);
    EXPECT_EQ(open.core.ca, 0u);
    // Visited in order: sub, its RETN, TAY back home, far, home.
    auto indexOf = [&](const std::string& label) {
        // Position of the first visit; a label not in the trace gives the trace's length.
        return std::find(open.trace.begin(), open.trace.end(), open.labelAddress(label)) -
               open.trace.begin();
    };
    EXPECT_LT(indexOf("sub"), indexOf("far"));
    EXPECT_LT(indexOf("far"), indexOf("home"));
    EXPECT_EQ(open.cell(0, 0), 0); // no stray write
}

TEST(Tms1100Core, RegistersAndCellsStayInRange) {
    // Whatever the program, every RAM cell holds 0-15 and fetches stay in
    // the ROM: run a ROM of pseudo-random opcodes with random K lines.
    OpenCore open;
    ASSERT_TRUE(open.load(program("TCY 0")));
    // A fixed seed makes every run the same, so a failure can be repeated. It must not be 0, from
    // which these shifts and exclusive ors would never get away.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (auto& byte : open.core.rom) {
        byte = static_cast<unsigned char>(next());
    }
    open.core.reset();
    for (int i = 0; i < 20000; ++i) {
        open.kLines = next() & 15;
        // One step at a time, so that a register out of range stops the test at the instruction
        // that caused it and not thousands of steps later. RAM is checked once, after the last
        // step.
        open.run(1);
        ASSERT_LT(open.core.a, 16u);
        ASSERT_LT(open.core.y, 16u);
        ASSERT_LT(open.core.x, 8u);
        ASSERT_LT(open.core.pc, 64u);
        ASSERT_LT(open.core.pa, 16u);
    }
    for (unsigned char cell : open.core.ram) {
        EXPECT_LT(cell, 16);
    }
}

} // namespace
