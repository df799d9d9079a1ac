// Test programs assembled into a ROM set with the open microinstruction PLA
// (or another) and a test output PLA, ready to install into a core.
#pragma once

#include "asm/assembler.h"
#include "emu/rom_set.h"

#include <string>

// The open microinstruction PLA, generated from the built-in table.
std::string openMicroPlaText();

// A test output PLA: O0-O4 = A and SL, O5-O7 = 0b101 so a wrong width shows.
std::string echoOutputPlaText();

// False with the assembler's first error (or a PLA problem) in error.
bool openRomSet(const std::string& source, const std::string& microPlaText, RomSet& romSet,
                AssembledProgram& program, std::string& error);
