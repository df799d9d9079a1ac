#include "asm/pla_generator.h"

#include "emu/tms1100_core.h"

#include <cstdio>

std::string generateMicroPla(const std::vector<InstructionDef>& instructionSet) {
    std::string text;
    text += "# Microinstruction PLA of the open ROM set, generated from\n";
    text += "# firmware/instruction_set.txt by plagen. Do not edit.\n";
    text += "# Inputs: opcode bits 0-7, left to right. Outputs: columns 0-15,\n";
    text += "# left to right; columns 3 and 6-13 are active low.\n";
    text += ".i 8\n.o 16\n.p 256\n";
    for (const InstructionDef& def : instructionSet) {
        for (unsigned opcode = def.firstOpcode; opcode <= def.lastOpcode; ++opcode) {
            // The name goes on a comment line of its own: digits in a
            // trailing comment would be read as output characters.
            char comment[32];
            std::snprintf(comment, sizeof comment, "# %02X %s\n", opcode, def.mnemonic.c_str());
            text += comment;
            uint32_t raw = def.microOps ^ Tms1100Core::kActiveLowColumns;
            for (int bit = 0; bit < 8; ++bit) {
                text += ((opcode >> bit) & 1) ? '1' : '0';
            }
            text += ' ';
            for (int column = 0; column < 16; ++column) {
                text += ((raw >> column) & 1) ? '1' : '0';
            }
            text += '\n';
        }
    }
    text += ".e\n";
    return text;
}
