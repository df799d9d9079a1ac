// Assembler for the clock's microcontroller.
//
// Source syntax, one statement a line, ';' starts a comment:
//   label:                 a label names the next instruction
//   .page N                place what follows on page N (0-31; 16-31 are
//                          chapter 1); a page can be reopened later
//   .section C             place what follows, up to the next .section or
//                          .page, whole on one page of chapter C: after the
//                          .page code, sections go largest first onto the
//                          page where they leave the least room
//   .equ NAME value        a named constant
//   .include "file"        another source file, searched beside the
//                          including file, then in the include folders
//   .op N                  one raw opcode (0-255)
//   .macro NAME [P, ...]   a macro up to .endm; in its body \P is the
//   ...                    argument and \@ a number unique to each use
//   .endm
//   MNEMONIC [operand]     an instruction of the instruction set table
// Operands are numbers (decimal, 0x hex, 0b binary), .equ names and
// sums and differences of them; BR and CALL take a label, LDP a page number
// or a label on the page to load.
//
// Within a page the n-th instruction is placed at the n-th value of the
// program counter's shift sequence, so source order is execution order.
// BR and CALL carry the target's raw PC. A branch to another page needs LDP
// of that page earlier in the same straight run of code (since the last
// label or .page), and one to the other chapter needs COMC: the assembler
// checks both, and that a branch to this page does not follow an LDP of
// another. It cannot follow the program's flow, so each label is assumed to
// be entered with the page and chapter buffers on its own page.
#pragma once

#include "asm/instruction_set.h"

#include <array>
#include <map>
#include <string>
#include <vector>

struct AssembledProgram {
    std::vector<unsigned char> image;       // 2048 bytes
    std::string listing;                    // address, opcode, source
    std::map<std::string, unsigned> labels; // label -> ROM address
};

class Assembler {
  public:
    explicit Assembler(std::vector<InstructionDef> instructionSet);

    std::vector<std::string> includeFolders;

    // Errors come as "file:line: error: message", every one found.
    bool assembleFile(const std::string& path, AssembledProgram& program,
                      std::vector<std::string>& errors);
    bool assembleText(const std::string& fileName, const std::string& text,
                      AssembledProgram& program, std::vector<std::string>& errors);

    // The ROM address of the n-th instruction placed on a page.
    static unsigned slotAddress(unsigned page, unsigned slot);

  private:
    struct SourceLine {
        std::string file;
        int line = 0;
        std::string text;
    };
    struct Placed;
    struct Layout;   // pass one: placing
    struct Encoding; // pass two: encoding

    std::vector<InstructionDef> instructionSet_;
    std::array<InstructionDef, 256> rawOpcodes_;

    void readSource(const std::string& path, const std::string& text,
                    std::vector<SourceLine>& lines, std::vector<std::string>& errors,
                    std::vector<std::string>& includeStack);
    void expandMacros(const std::vector<SourceLine>& lines, std::vector<SourceLine>& out,
                      std::vector<std::string>& errors);
    bool assembleLines(const std::vector<SourceLine>& lines, AssembledProgram& program,
                       std::vector<std::string>& errors);
    const InstructionDef* findInstruction(const std::string& mnemonic) const;
};

// An Assembler with the instruction set built into the tools.
Assembler makeOpenAssembler();
