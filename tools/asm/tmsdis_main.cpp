// tmsdis: disassembles a 2048-byte program ROM into source for tmsasm.
#include "asm/disassembler.h"
#include "emu/tms1100_core.h"

#include <fstream>
#include <iostream>
#include <iterator>

int main(int argc, char** argv) {
    // The count is tested first, so argv[1] is read only when it was given.
    if (argc != 2 || std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help") {
        std::cerr << "usage: tmsdis program.bin > program.asm   (a 2048-byte program ROM, such "
                     "as mp1343.u1)\n";
        // With one argument, only a request for help leads here, hence 0.
        return argc == 2 ? 0 : 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::cerr << argv[1] << ": error: cannot open the file\n";
        return 1;
    }
    // The extra parentheses stop this from being read as a function declaration. The stream buffer
    // iterators take every byte, including those that look like white space.
    const std::vector<unsigned char> image((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    // disassemble indexes the image by ROM address without a bounds check, so the size must be
    // right before the call.
    if (image.size() != Tms1100Core::kRomBytes) {
        std::cerr << argv[1] << ": error: a program ROM has " << Tms1100Core::kRomBytes
                  << " bytes; this file has " << image.size() << "\n";
        return 1;
    }
    std::vector<InstructionDef> instructionSet;
    std::string error;
    if (!parseInstructionSet(builtInInstructionSetText(), instructionSet, error)) {
        std::cerr << "tmsdis: the built-in instruction set: " << error << "\n";
        return 1;
    }
    const std::string path = argv[1];
    // Keeps the file name only: "roms/a.bin" gives "a.bin". With no separator, npos + 1 wraps to 0
    // and the whole path stays.
    std::cout << disassemble(image, instructionSet, path.substr(path.find_last_of("/\\") + 1));
    return std::cout ? 0 : 1;
}
