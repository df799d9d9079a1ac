#include "asm/disassembler.h"

#include "asm/assembler.h"
#include "emu/tms1100_core.h"

#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace {

constexpr unsigned kPages = 32;
constexpr unsigned kSlots = 64;

std::string labelName(unsigned address) {
    char text[8];
    std::snprintf(text, sizeof text, "L%03X", address);
    return text;
}

std::string hexByte(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// The page and chapter buffers as the assembler follows them along a
// straight run of code: a run starts at a page's first slot and at every
// label, with both buffers on the run's own page.
struct Flow {
    const std::array<const InstructionDef*, 256>& defOf;
    const std::vector<unsigned char>& image;

    // Branch address -> target, for the given labels.
    std::map<unsigned, unsigned> targets(const std::set<unsigned>& labels) const {
        std::map<unsigned, unsigned> out;
        for (unsigned page = 0; page < kPages; ++page) {
            unsigned knownPage = page % 16;
            unsigned knownChapter = page / 16;
            for (unsigned slot = 0; slot < kSlots; ++slot) {
                const unsigned address = Assembler::slotAddress(page, slot);
                if (labels.count(address) != 0) {
                    knownPage = page % 16;
                    knownChapter = page / 16;
                }
                const unsigned opcode = image[address];
                const InstructionDef& def = *defOf[opcode];
                if (def.mnemonic == "COMC") {
                    knownChapter ^= 1;
                } else if (def.mnemonic == "LDP") {
                    knownPage = operandValueOf(OperandKind::Page, opcode);
                } else if (def.operand == OperandKind::Label) {
                    out[address] = (knownChapter << 10) | (knownPage << 6) | (opcode & 0x3F);
                    if (def.mnemonic == "CALL") {
                        knownPage = page % 16; // a call comes back to this page
                    }
                }
            }
        }
        return out;
    }
};

// Whether the assembler spells the opcode back from its mnemonic and operand.
bool spelledBack(const InstructionDef& def, unsigned opcode) {
    switch (def.operand) {
    case OperandKind::None:
        return opcode == def.firstOpcode;
    case OperandKind::Label:
        return (opcode & ~0x3Fu) == def.firstOpcode;
    default:
        // The assembler takes the first opcode of the row with the value.
        for (unsigned other = def.firstOpcode; other <= def.lastOpcode; ++other) {
            if (operandValueOf(def.operand, other) == operandValueOf(def.operand, opcode)) {
                return other == opcode;
            }
        }
        return false;
    }
}

// Each opcode's row of the instruction set.
using OpcodeTable = std::array<const InstructionDef*, 256>;

OpcodeTable opcodeTable(const std::vector<InstructionDef>& instructionSet) {
    OpcodeTable defOf{};
    for (const InstructionDef& def : instructionSet) {
        for (unsigned opcode = def.firstOpcode; opcode <= def.lastOpcode && opcode < 256;
             ++opcode) {
            defOf[opcode] = &def;
        }
    }
    return defOf;
}

// Labels split runs, and a split run can move a target: settle on the
// labels that the targets they give need. Where two sets of labels keep
// giving each other, keep every label either needs: the set only grows,
// so it settles, and every target is then a label.
void settleLabels(const Flow& flow, std::set<unsigned>& labels,
                  std::map<unsigned, unsigned>& targets) {
    bool settled = false;
    for (int round = 0; round < 16 && !settled; ++round) {
        targets = flow.targets(labels);
        std::set<unsigned> needed;
        for (const auto& [branch, target] : targets) {
            needed.insert(target);
        }
        settled = needed == labels;
        labels = needed;
    }
    while (!settled) {
        targets = flow.targets(labels);
        const std::size_t before = labels.size();
        for (const auto& [branch, target] : targets) {
            labels.insert(target);
        }
        settled = labels.size() == before;
    }
}

// What the program says: its labels and where its branches go.
struct Listing {
    const OpcodeTable& defOf;
    const std::vector<unsigned char>& image;
    std::set<unsigned> labels;
    std::map<unsigned, unsigned> targets;

    // The slots of a page up to its last used one: a page's unused slots
    // hold 0, as the assembler leaves them.
    unsigned usedSlots(unsigned page) const {
        unsigned used = 0;
        for (unsigned slot = 0; slot < kSlots; ++slot) {
            const unsigned address = Assembler::slotAddress(page, slot);
            if (image[address] != 0 || labels.count(address) != 0) {
                used = slot + 1;
            }
        }
        return used;
    }

    // One slot's line: its label, then the instruction, or the opcode as
    // .op where the assembler would not spell it back.
    void writeSlot(std::ostringstream& out, unsigned address) const {
        const unsigned opcode = image[address];
        const InstructionDef& def = *defOf[opcode];
        std::string text = def.mnemonic;
        bool raw = !spelledBack(def, opcode);
        switch (def.operand) {
        case OperandKind::None:
            break;
        case OperandKind::Label: {
            const unsigned target = targets.at(address);
            if (labels.count(target) == 0) {
                raw = true;
            }
            text += ' ';
            text += labelName(target);
            break;
        }
        default:
            text += ' ';
            text += std::to_string(operandValueOf(def.operand, opcode));
            break;
        }
        std::string label = labels.count(address) != 0 ? labelName(address) + ":" : "";
        label.resize(8, ' ');
        out << label;
        if (raw) {
            out << ".op " << hexByte(opcode) << "  ; " << text << "\n";
        } else {
            out << text << "\n";
        }
    }
};

} // namespace

std::string disassemble(const std::vector<unsigned char>& image,
                        const std::vector<InstructionDef>& instructionSet,
                        const std::string& name) {
    const OpcodeTable defOf = opcodeTable(instructionSet);
    Listing listing{defOf, image, {}, {}};
    settleLabels(Flow{defOf, image}, listing.labels, listing.targets);

    std::ostringstream out;
    out << "; " << (name.empty() ? std::string("A program ROM") : name)
        << ", disassembled by tmsdis. Each page's instructions are in the\n"
           "; order its program counter runs through them; tmsasm assembles this\n"
           "; back into the same bytes.\n";
    for (unsigned page = 0; page < kPages; ++page) {
        const unsigned used = listing.usedSlots(page);
        if (used == 0) {
            continue;
        }
        out << "\n";
        if (page % 16 == 0) {
            out << "; chapter " << page / 16 << "\n";
        }
        out << "        .page " << page << "\n";
        for (unsigned slot = 0; slot < used; ++slot) {
            listing.writeSlot(out, Assembler::slotAddress(page, slot));
        }
    }
    return out.str();
}
