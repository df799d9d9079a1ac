// plagen: writes the open microinstruction PLA from the instruction set table.
#include "asm/pla_generator.h"

#include <fstream>
#include <iostream>
#include <sstream>

// Exits with 0 when done or when help was asked for, 1 when a file or the table fails, and 2 for
// bad arguments. A repeated option keeps its last value.
int main(int argc, char** argv) {
    std::string tablePath, output;
    bool outputPla = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option given last, with no value after it, fails the count test and falls through to
        // the usage text.
        if (arg == "-t" && i + 1 < argc) {
            tablePath = argv[++i];
        } else if (arg == "--output-pla") {
            outputPla = true;
        } else if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else {
            std::cerr << "usage: plagen [-t instruction_set.txt] -o micro.pla\n"
                         "       plagen --output-pla -o output.pla\n";
            return arg == "-h" || arg == "--help" ? 0 : 2;
        }
    }
    if (output.empty()) {
        std::cerr << "usage: plagen [-t instruction_set.txt] -o micro.pla\n";
        return 2;
    }
    // The output PLA does not depend on the table, so this path ends before any table is read and
    // ignores -t.
    if (outputPla) {
        std::ofstream file(output, std::ios::binary | std::ios::trunc);
        file << generateOutputPla();
        // A file that did not open is caught here too, since writing to a failed stream leaves it
        // failed.
        if (!file) {
            std::cerr << output << ": error: cannot write the file\n";
            return 1;
        }
        return 0;
    }
    std::string table = builtInInstructionSetText();
    if (!tablePath.empty()) {
        std::ifstream file(tablePath, std::ios::binary);
        if (!file) {
            std::cerr << tablePath << ": error: cannot read the file\n";
            return 1;
        }
        std::ostringstream contents;
        // An empty file leaves an empty table, which the parser then reports as opcode 0x0 being
        // in no row.
        contents << file.rdbuf();
        table = contents.str();
    }
    std::vector<InstructionDef> defs;
    std::string error;
    if (!parseInstructionSet(table, defs, error)) {
        std::cerr << (tablePath.empty() ? "built-in table" : tablePath) << ": error: " << error
                  << "\n";
        return 1;
    }
    // Opened only once the table has parsed, because opening truncates: a bad table leaves an
    // earlier PLA as it was.
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file << generateMicroPla(defs);
    if (!file) {
        std::cerr << output << ": error: cannot write the file\n";
        return 1;
    }
    return 0;
}
