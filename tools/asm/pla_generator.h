// Writes the open microinstruction PLA from the instruction set table: one
// fully specified term per opcode (a PLA ORs its matching terms, so an
// active-low column can only be switched off for an opcode by a term that
// matches it alone).
#pragma once

#include "asm/instruction_set.h"

#include <string>
#include <vector>

std::string generateMicroPla(const std::vector<InstructionDef>& instructionSet);
