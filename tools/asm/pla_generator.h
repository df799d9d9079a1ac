// Writes the open microinstruction PLA from the instruction set table: one
// fully specified term per opcode (a PLA ORs its matching terms, so an
// active-low column can only be switched off for an opcode by a term that
// matches it alone).
#pragma once

#include "asm/instruction_set.h"

#include <string>
#include <vector>

std::string generateMicroPla(const std::vector<InstructionDef>& instructionSet);

// Appends count characters of a PLA line field: '1' or '0' for bits 0 up,
// left to right.
void appendPlaBits(std::string& text, unsigned value, int count);

// The open output PLA: with SL 0 the accumulator's value as seven-segment
// pattern on O0-O6 (0-9 the digits, 10 blank, 11 "o", 12 "F", 13 "n",
// 14 "-", 15 "E"); with SL 1 the accumulator straight onto O0-O3, for the
// speech chip's CTL bus.
std::string generateOutputPla();
