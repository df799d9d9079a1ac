// The open instruction set table (firmware/instruction_set.txt), shared by
// the assembler and the PLA generator so that both read the same rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class OperandKind { None, Constant, File, Page, Bit, Label };

struct InstructionDef {
    std::string mnemonic; // upper case
    unsigned firstOpcode = 0;
    unsigned lastOpcode = 0;
    OperandKind operand = OperandKind::None;
    uint32_t microOps = 0; // one bit per PLA output column
    int line = 0;          // row's line in the table file
};

// Column numbers of the micro-operation names, as the core decodes them.
int microOpColumn(const std::string& name);

// Parses the table text. On failure returns false with "line N: message".
bool parseInstructionSet(const std::string& text, std::vector<InstructionDef>& defs,
                         std::string& error);

// The operand value an opcode of the given kind encodes (C, C >> 1, ...).
unsigned operandValueOf(OperandKind kind, unsigned opcode);

// The table as built into the tools.
const std::string& builtInInstructionSetText();
