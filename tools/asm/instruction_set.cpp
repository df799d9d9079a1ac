/*
 * Reads the instruction table's text into one InstructionDef a row and decodes the operand held in
 * an opcode. Each line passes through parseHexRange, parseOperandKind and microOpColumn, then is
 * checked against the rows before it and kept. A last pass wants all 256 opcodes covered, so
 * callers get a complete table or an empty one with an error. No state is kept between calls
 * except the built-in text, which is made once.
 */
#include "asm/instruction_set.h"

#include "emu/tms1100_core.h"

#include <algorithm>
#include <cctype>
#include <sstream>

// Declared outside the unnamed namespace because a name inside it would be local to this file and
// could not link to the array's definition.
extern const char kInstructionSetText[];

namespace {

// A name's index is its bit in InstructionDef::microOps and its output column in the generated
// PLA, so reordering the names changes the PLA.
constexpr const char* kColumnNames[16] = {"STSL", "AUTY", "AUTA", "CIN",  "C8",  "NE",
                                          "CKN",  "15TN", "MTN",  "NATN", "ATN", "MTP",
                                          "YTP",  "CKP",  "CKM",  "STO"};

// Takes "7F" or "40-7F". At most two digits a number keeps values within 0-255, which lets
// parseInstructionSet index its 256 entries unchecked. A reversed range such as "7F-40" fails, and
// so does a second dash, as it is no hex digit.
bool parseHexRange(const std::string& word, unsigned& first, unsigned& last) {
    auto parseHex = [](const std::string& text, unsigned& value) {
        if (text.empty() || text.size() > 2) {
            return false;
        }
        value = 0;
        for (char ch : text) {
            if (!std::isxdigit(static_cast<unsigned char>(ch))) {
                return false;
            }
            // For "7F": 7 first, then 7 * 16 + 15 = 127.
            value = value * 16 + static_cast<unsigned>(
                                     std::isdigit(static_cast<unsigned char>(ch))
                                         ? ch - '0'
                                         : std::toupper(static_cast<unsigned char>(ch)) - 'A' + 10);
        }
        return true;
    };
    std::size_t dash = word.find('-');
    if (dash == std::string::npos) {
        // The comma gives true whatever was assigned; the bare assignment would count as false for
        // opcode 00.
        return parseHex(word, first) && (last = first, true);
    }
    return parseHex(word.substr(0, dash), first) && parseHex(word.substr(dash + 1), last) &&
           first <= last;
}

bool parseOperandKind(const std::string& word, OperandKind& kind) {
    static const struct {
        const char* name;
        OperandKind kind;
    } kKinds[] = {{"-", OperandKind::None},    {"const", OperandKind::Constant},
                  {"file", OperandKind::File}, {"page", OperandKind::Page},
                  {"bit", OperandKind::Bit},   {"label", OperandKind::Label}};
    for (const auto& entry : kKinds) {
        if (word == entry.name) {
            kind = entry.kind;
            return true;
        }
    }
    return false;
}

} // namespace

// Names match exactly, case included: "STO" gives 15 and "sto" gives -1, although mnemonics may be
// written in either case.
int microOpColumn(const std::string& name) {
    for (int column = 0; column < 16; ++column) {
        if (name == kColumnNames[column]) {
            return column;
        }
    }
    return -1;
}

// On success each opcode belongs to exactly one row, which lets the disassembler look up a row for
// any byte without testing for null.
bool parseInstructionSet(const std::string& text, std::vector<InstructionDef>& defs,
                         std::string& error) {
    defs.clear();
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    bool covered[256] = {};
    auto fail = [&](const std::string& message) {
        error = "line " + std::to_string(lineNumber) + ": " + message;
        defs.clear();
        return false;
    };
    while (std::getline(lines, line)) {
        ++lineNumber;
        // Without a '#', find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string range, mnemonic, operand;
        // Blank and comment lines are skipped after being counted, so error messages still give
        // the text's own line numbers.
        if (!(words >> range)) {
            continue;
        }
        InstructionDef def;
        def.line = lineNumber;
        if (!parseHexRange(range, def.firstOpcode, def.lastOpcode)) {
            return fail("bad opcode range '" + range + "'");
        }
        if (!(words >> mnemonic >> operand)) {
            return fail("a row needs opcodes, a mnemonic, an operand kind and micro-operations");
        }
        // Folding the case before the duplicate check below makes "ldp" and "LDP" clash.
        std::transform(mnemonic.begin(), mnemonic.end(), mnemonic.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
        def.mnemonic = mnemonic;
        if (!parseOperandKind(operand, def.operand)) {
            return fail("unknown operand kind '" + operand + "'");
        }
        std::string op;
        while (words >> op) {
            if (op == "-") {
                continue;
            }
            int column = microOpColumn(op);
            if (column < 0) {
                return fail("unknown micro-operation '" + op + "'");
            }
            // STO, column 15, sets 0x8000; naming an operation twice changes nothing.
            def.microOps |= 1u << column;
        }
        for (unsigned opcode = def.firstOpcode; opcode <= def.lastOpcode; ++opcode) {
            if (covered[opcode]) {
                return fail("opcode " + std::to_string(opcode) + " appears twice");
            }
            covered[opcode] = true;
        }
        for (const InstructionDef& other : defs) {
            if (other.mnemonic == def.mnemonic) {
                return fail("mnemonic " + def.mnemonic + " appears twice");
            }
        }
        defs.push_back(def);
    }
    for (unsigned opcode = 0; opcode < 256; ++opcode) {
        if (!covered[opcode]) {
            // A gap belongs to no line, so this message is built without the "line N" prefix that
            // fail adds.
            std::ostringstream message;
            message << "opcode 0x" << std::hex << std::uppercase << opcode << " is in no row";
            lineNumber = 0;
            error = message.str();
            defs.clear();
            return false;
        }
    }
    return true;
}

// The shifts drop low bits, so several opcodes can share a value: c of 6 and 7 both give file 3.
// The disassembler's spelledBack exists to catch such opcodes.
unsigned operandValueOf(OperandKind kind, unsigned opcode) {
    unsigned c = Tms1100Core::reverseNibble(opcode & 15);
    switch (kind) {
    case OperandKind::Constant:
    case OperandKind::Page:
        return c;
    case OperandKind::File:
        return c >> 1;
    case OperandKind::Bit:
        return c >> 2;
    case OperandKind::Label:
        return opcode & 0x3F;
    case OperandKind::None:
        break;
    }
    return 0;
}

// The text is copied on the first call, up to the array's terminating zero, and the reference
// stays good until the program exits.
const std::string& builtInInstructionSetText() {
    static const std::string text(kInstructionSetText);
    return text;
}
