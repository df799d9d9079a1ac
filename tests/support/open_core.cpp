/*
 * Connects a core's line callbacks to plain fields, loads an assembled program into it and runs it
 * by whole instructions, recording each address reached. A load has to come first, because the
 * label lookups use the program it assembled.
 */
#include "support/open_core.h"

#include <gtest/gtest.h>

#include <algorithm>

OpenCore::OpenCore() {
    // The callbacks hold this object's address, so a copy's core would still record into the
    // original.
    core.readK = [this] {
        ++kReads;
        return static_cast<unsigned char>(kLines);
    };
    core.writeR = [this](unsigned int lines) { rWrites.push_back(lines); };
    core.writeO = [this](unsigned short lines) { oWrites.push_back(lines); };
}

bool OpenCore::load(const std::string& source) {
    return load(source, openMicroPlaText());
}

bool OpenCore::load(const std::string& source, const std::string& microPlaText) {
    RomSet romSet;
    std::string error;
    if (!openRomSet(source, microPlaText, romSet, program, error)) {
        ADD_FAILURE() << error;
        return false;
    }
    core.install(romSet);
    core.buildDecodeTables();
    core.reset();
    // Cleared after the reset, so the records hold only what the program itself does.
    rWrites.clear();
    oWrites.clear();
    trace.clear();
    return true;
}

void OpenCore::run(int instructions) {
    for (int i = 0; i < instructions; ++i) {
        for (int step = 0; step < Tms1100Core::kStepsPerInstruction; ++step) {
            core.step();
        }
        trace.push_back(core.romAddress);
    }
}

unsigned OpenCore::labelAddress(const std::string& label) const {
    auto found = program.labels.find(label);
    EXPECT_NE(found, program.labels.end()) << "no label " << label;
    // The failure above does not stop the test, so a missing label still needs a value to return.
    return found == program.labels.end() ? 0xFFFF : found->second;
}

long OpenCore::visits(const std::string& label) const {
    return std::count(trace.begin(), trace.end(), labelAddress(label));
}

bool OpenCore::runTo(const std::string& label, int limit) {
    unsigned target = labelAddress(label);
    // At phase 0 the instruction about to execute was fetched from
    // romAddress; after a reset the first cycle runs the empty opcode.
    for (int i = 0; i < limit; ++i) {
        // Runs before comparing, so a call made at the label goes on until it is reached again.
        run(1);
        if (core.romAddress == target) {
            return true;
        }
    }
    return false;
}
