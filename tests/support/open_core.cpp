#include "support/open_core.h"

#include "asm/pla_generator.h"

#include <gtest/gtest.h>

#include <algorithm>

std::string openMicroPlaText() {
    std::vector<InstructionDef> defs;
    std::string error;
    EXPECT_TRUE(parseInstructionSet(builtInInstructionSetText(), defs, error)) << error;
    return generateMicroPla(defs);
}

std::string echoOutputPlaText() {
    std::string text = ".i 5\n.o 8\n";
    for (unsigned input = 0; input < 32; ++input) {
        for (int bit = 0; bit < 5; ++bit) {
            text += ((input >> bit) & 1) ? '1' : '0';
        }
        text += ' ';
        unsigned outputs = input | 0xA0;
        for (int bit = 0; bit < 8; ++bit) {
            text += ((outputs >> bit) & 1) ? '1' : '0';
        }
        text += '\n';
    }
    return text;
}

OpenCore::OpenCore() {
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
    Assembler assembler = makeOpenAssembler();
    std::vector<std::string> errors;
    if (!assembler.assembleText("test.asm", source, program, errors)) {
        for (const std::string& error : errors) {
            ADD_FAILURE() << error;
        }
        return false;
    }
    RomSet romSet;
    romSet.programRom = program.image;
    const std::string& micro = microPlaText;
    std::string output = echoOutputPlaText();
    romSet.microPla.assign(micro.begin(), micro.end());
    romSet.outputPla.assign(output.begin(), output.end());
    EXPECT_TRUE(parsePla(romSet.microPla, 8, 16, romSet.microTerms));
    EXPECT_TRUE(parsePla(romSet.outputPla, 5, 8, romSet.outputTerms));
    core.install(romSet);
    core.buildDecodeTables();
    core.reset();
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
        run(1);
        if (core.romAddress == target) {
            return true;
        }
    }
    return false;
}
