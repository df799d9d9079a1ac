// A core running assembled test programs on the open microinstruction PLA,
// with its K lines, R lines and O lines recorded.
#pragma once

#include "emu/tms1100_core.h"
#include "support/open_rom_set.h"

#include <string>
#include <vector>

struct OpenCore {
    Tms1100Core core;
    unsigned kLines = 0;
    int kReads = 0;
    std::vector<unsigned> rWrites;
    std::vector<unsigned> oWrites;
    std::vector<unsigned> trace; // address of each instruction fetched by run
    AssembledProgram program;

    OpenCore();
    // Assembles the source (failing the test on errors), installs it with
    // the open PLA and resets the core.
    bool load(const std::string& source);
    bool load(const std::string& source, const std::string& microPlaText);
    // Runs whole instruction cycles.
    void run(int instructions);
    // Runs until the next instruction to execute is the one at the label,
    // at most limit instructions; false when it never gets there.
    bool runTo(const std::string& label, int limit = 10000);
    unsigned labelAddress(const std::string& label) const;
    // How many times run fetched the instruction at the label.
    long visits(const std::string& label) const;
    unsigned char& cell(unsigned x, unsigned y) { return core.ram[(x << 4) | y]; }
};
