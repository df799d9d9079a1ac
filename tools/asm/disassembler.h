// Disassembler for the clock's program ROMs, so that the owner of a real
// clock's dump can read it.
#pragma once

#include "asm/instruction_set.h"

#include <string>
#include <vector>

// Source for a 2048-byte program ROM that the assembler turns back into the
// same bytes: the pages of chapter 0 and then chapter 1, each page's
// instructions in the order its program counter runs through them, and a
// label (L and the address, L1A7) on every branch and call target. A branch
// whose page the assembler would work out differently from the page and
// chapter buffers along its straight run, and an opcode the assembler would
// spell another way, come out as `.op` with the instruction in a comment.
std::string disassemble(const std::vector<unsigned char>& image,
                        const std::vector<InstructionDef>& instructionSet,
                        const std::string& name = "");
