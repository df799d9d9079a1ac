/*
 * Builds a complete ROM set in memory from assembly source: the program image from the assembler,
 * the microinstruction PLA text from the caller, and a generated output PLA. Both PLA texts are
 * then parsed into terms.
 */
#include "support/open_rom_set.h"

#include "asm/pla_generator.h"

std::string openMicroPlaText() {
    std::vector<InstructionDef> defs;
    std::string error;
    parseInstructionSet(builtInInstructionSetText(), defs, error);
    return generateMicroPla(defs);
}

std::string echoOutputPlaText() {
    std::string text = ".i 5\n.o 8\n";
    for (unsigned input = 0; input < 32; ++input) {
        appendPlaBits(text, input, 5);
        text += ' ';
        // The low five bits repeat the input and 0xA0 sets the top three to 101: input 3 gives
        // 0xA3.
        appendPlaBits(text, input | 0xA0, 8);
        text += '\n';
    }
    return text;
}

bool openRomSet(const std::string& source, const std::string& microPlaText, RomSet& romSet,
                AssembledProgram& program, std::string& error) {
    Assembler assembler = makeOpenAssembler();
    std::vector<std::string> errors;
    if (!assembler.assembleText("test.asm", source, program, errors)) {
        error = errors.empty() ? "the program does not assemble" : errors[0];
        return false;
    }
    const std::string output = echoOutputPlaText();
    // Starts from an empty set, so nothing from an earlier use of the caller's object remains.
    romSet = RomSet{};
    romSet.programRom = program.image;
    romSet.microPla.assign(microPlaText.begin(), microPlaText.end());
    romSet.outputPla.assign(output.begin(), output.end());
    if (!parsePla(romSet.microPla, 8, 16, romSet.microTerms) ||
        !parsePla(romSet.outputPla, 5, 8, romSet.outputTerms)) {
        error = "a PLA does not parse";
        return false;
    }
    return true;
}
