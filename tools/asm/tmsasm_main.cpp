// tmsasm: assembles a clock program into a 2048-byte ROM image.
#include "asm/assembler.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

namespace {

void usage() {
    std::cerr << "usage: tmsasm [-I folder]... [-l listing.txt] -o program.bin source.asm\n";
}

// Binary mode keeps bytes of the ROM image that look like line ends from being translated on
// Windows. A failed open also comes back as false.
bool writeFile(const std::string& path, const void* data, std::size_t size) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(file);
}

} // namespace

// Returns 0 on success or for help, 1 when assembling or writing fails, and 2 for bad arguments.
int main(int argc, char** argv) {
    std::string output, listingPath, source;
    std::vector<std::string> includeFolders;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Only the presence of a next argument is checked, not its form: "-o -l" names the output
        // "-l".
        bool hasValue = i + 1 < argc;
        if (arg == "-o" && hasValue) {
            output = argv[++i];
        } else if (arg == "-l" && hasValue) {
            listingPath = argv[++i];
        } else if (arg == "-I" && hasValue) {
            includeFolders.push_back(argv[++i]);
        } else if (arg == "-h" || arg == "--help") {
            usage();
            return 0;
        } else if (!arg.empty() && arg[0] != '-' && source.empty()) {
            // Only the first plain argument gets here; a second one finds source filled and ends
            // in the usage text.
            source = arg;
        } else {
            usage();
            return 2;
        }
    }
    if (output.empty() || source.empty()) {
        usage();
        return 2;
    }
    Assembler assembler = makeOpenAssembler();
    // Must be set before assembleFile, which searches these folders for .include files.
    assembler.includeFolders = includeFolders;
    AssembledProgram program;
    std::vector<std::string> errors;
    // Nothing has been written yet, so a source with errors leaves an earlier image and listing in
    // place.
    if (!assembler.assembleFile(source, program, errors)) {
        for (const std::string& error : errors) {
            std::cerr << error << "\n";
        }
        return 1;
    }
    if (!writeFile(output, program.image.data(), program.image.size())) {
        std::cerr << output << ": error: cannot write the file\n";
        return 1;
    }
    // The listing comes after the image, so when it fails the new image is already on disk
    // although the exit code is 1.
    if (!listingPath.empty() &&
        !writeFile(listingPath, program.listing.data(), program.listing.size())) {
        std::cerr << listingPath << ": error: cannot write the file\n";
        return 1;
    }
    return 0;
}
