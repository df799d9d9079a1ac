#include "emu/tms1100_core.h"

#include <algorithm>

namespace {

// The page's program counter is a six-bit shift register with feedback:
// 1 when bits 5 and 4 are equal, except that 0x1F feeds 1 and 0x3F feeds 0,
// which puts all 64 values in one cycle.
constexpr unsigned shiftPc(unsigned pc) {
    unsigned feedback = ((pc >> 5) & 1) == ((pc >> 4) & 1) ? 1u : 0u;
    if (pc == 0x1F) {
        feedback = 1;
    } else if (pc == 0x3F) {
        feedback = 0;
    }
    return ((pc << 1) | feedback) & 0x3F;
}

constexpr std::array<uint8_t, 64> makeNextPcTable() {
    std::array<uint8_t, 64> table{};
    for (unsigned pc = 0; pc < 64; ++pc) {
        table[pc] = static_cast<uint8_t>(shiftPc(pc));
    }
    return table;
}

uint32_t fixedOpsOf(unsigned opcode) {
    using C = Tms1100Core;
    switch (opcode) {
    case 0x09:
        return C::kComx;
    case 0x0A:
        return C::kTdo;
    case 0x0B:
        return C::kComc;
    case 0x0C:
        return C::kRstr;
    case 0x0D:
        return C::kSetr;
    case 0x0F:
        return C::kRetn;
    default:
        break;
    }
    if (opcode >= 0x10 && opcode <= 0x1F) {
        return C::kLdp;
    }
    if (opcode >= 0x28 && opcode <= 0x2F) {
        return C::kLdx;
    }
    if (opcode >= 0x30 && opcode <= 0x33) {
        return C::kSbit;
    }
    if (opcode >= 0x34 && opcode <= 0x37) {
        return C::kRbit;
    }
    if (opcode >= 0x80 && opcode <= 0xBF) {
        return C::kBr;
    }
    if (opcode >= 0xC0) {
        return C::kCall;
    }
    return 0;
}

// What the constant and K-input bus carries for an opcode; readsK marks
// the opcodes for which it carries the K lines instead.
unsigned ckiConstantOf(unsigned opcode, bool& readsK) {
    unsigned c = Tms1100Core::reverseNibble(opcode & 15);
    readsK = false;
    if (opcode <= 0x07) {
        return c;
    }
    if (opcode <= 0x0F) {
        readsK = true;
        return 0;
    }
    if (opcode <= 0x2F) {
        return 0;
    }
    if (opcode <= 0x3F) {
        return 15u & ~(1u << (c >> 2));
    }
    if (opcode <= 0x7F) {
        return c;
    }
    return 0;
}

uint8_t gate(uint32_t micro, uint32_t op) {
    return (micro & op) ? 15 : 0;
}

} // namespace

const std::array<uint8_t, 64> Tms1100Core::kNextPc = makeNextPcTable();

unsigned Tms1100Core::nextPc(unsigned pc) {
    return kNextPc[pc & 0x3F];
}

void Tms1100Core::install(const RomSet& romSet) {
    std::size_t bytes = std::min(romSet.programRom.size(), rom.size());
    std::fill(rom.begin(), rom.end(), 0);
    std::copy_n(romSet.programRom.begin(), bytes, rom.begin());
    microTerms = romSet.microTerms;
    outputTerms = romSet.outputTerms;
}

void Tms1100Core::buildDecodeTables() {
    // The output PLA has five inputs (SL and A): 32 words, looked up at TDO
    // however many terms the file spelled them with.
    for (unsigned input = 0; input < outputTable.size(); ++input) {
        outputTable[input] = static_cast<uint8_t>(evaluatePla(outputTerms, input) & 0xFF);
    }
    for (unsigned opcode = 0; opcode < 256; ++opcode) {
        uint32_t raw = evaluatePla(microTerms, opcode) & 0xFFFF;
        microOps[opcode] = raw ^ kActiveLowColumns;
        fixedOps[opcode] = fixedOpsOf(opcode);
    }
    for (unsigned opcode = 0; opcode < 256; ++opcode) {
        const uint32_t micro = microOps[opcode];
        const uint32_t fixed = fixedOps[opcode];
        Decoded& d = decoded_[opcode];
        d = Decoded{};
        bool readsK = false;
        d.cki = static_cast<uint8_t>(ckiConstantOf(opcode, readsK));
        d.flags = static_cast<uint8_t>(
            ((fixed & kFlowFixed) ? kFlow : 0) | (readsK ? kReadsK : 0) |
            ((fixed & kPhase2Fixed) ? kSlowPhase2 : 0) | ((micro & (kSto | kCkm)) ? kWrites : 0) |
            ((micro & kAuta) ? kLoadsA : 0) | ((micro & kAuty) ? kLoadsY : 0) |
            ((micro & kStsl) ? kLoadsSl : 0));
        const bool atn = micro & kAtn;
        const bool natn = micro & kNatn;
        d.nConst = (atn && natn) ? 15 : gate(micro, k15tn);
        d.nA = (atn != natn) ? 15 : 0;
        d.aInvert = (natn && !atn) ? 15 : 0;
        d.nCki = gate(micro, kCkn);
        d.nRam = gate(micro, kMtn);
        d.pCki = gate(micro, kCkp);
        d.pRam = gate(micro, kMtp);
        d.pY = gate(micro, kYtp);
        d.carryIn = (micro & kCin) ? 1 : 0;
        d.noC8 = (micro & kC8) ? 0 : 1;
        d.noNe = (micro & kNe) ? 0 : 1;
        // STO wins when both STO and CKM are asserted.
        d.writeA = gate(micro, kSto);
        d.writeCki = (micro & kSto) ? 0 : gate(micro, kCkm);
    }
    decoded_[kEmptyOp] = Decoded{};
}

void Tms1100Core::reset() {
    pa = pb = 15;
    pc = 0;
    ca = cb = cs = 0;
    cl = 0;
    s = 0;
    r = 0;
    opcode = 0;
    current_ = kEmptyOp;
    phase = 0;
    writeR(0);
    writeO(outputTable[0]);
    writeR(0);
}

void Tms1100Core::branch() {
    const uint32_t fixed = fixedOps[opcode];
    if (fixed & kBr) {
        if (s) {
            if (cl == 0) {
                pa = pb;
            }
            ca = cb;
            pc = opcode & 0x3F;
        }
    } else if (fixed & kCall) {
        if (s) {
            unsigned old = pa;
            if (cl == 0) {
                sr = pc;
                pa = pb;
                cs = ca;
                cl = 1;
            }
            ca = cb;
            pb = old;
            pc = opcode & 0x3F;
        }
    } else {
        if (cl) {
            pc = sr;
            ca = cs;
            cl = 0;
        }
        pa = pb;
    }
}

// Phase 2 of the opcodes that also run a fixed instruction: the RAM bit
// operations and the R, O, X, page buffer and chapter buffer changes.
void Tms1100Core::slowPhase2(unsigned status) {
    const Decoded& d = decoded_[current_];
    const uint32_t fixed = fixedOps[opcode]; // the empty opcode never gets here
    int write = -1;
    if (d.flags & kWrites) {
        write = static_cast<int>((a & d.writeA) | (cki_ & d.writeCki));
    }
    if (fixed & kSbit) {
        write =
            static_cast<int>((write < 0 ? ramValue_ : static_cast<unsigned>(write)) | (cki_ ^ 15u));
    } else if (fixed & kRbit) {
        write = static_cast<int>((write < 0 ? ramValue_ : static_cast<unsigned>(write)) & cki_);
    }
    if (fixed & (kSetr | kRstr)) {
        unsigned line = (x & 4) ? y + 16 : y;
        if (fixed & kSetr) {
            r |= 1u << line;
        } else {
            r &= ~(1u << line);
        }
        writeR(r & 0x7FF);
    } else if (fixed & kTdo) {
        writeO(outputTable[((sl << 4) | a) & 31]);
    } else if (fixed & kLdx) {
        x = reverseNibble(opcode & 15) >> 1;
    } else if (fixed & kComx) {
        x ^= 4;
    } else if (fixed & kLdp) {
        pb = reverseNibble(opcode & 15);
    } else if (fixed & kComc) {
        cb ^= 1;
    }
    s = status;
    if (write >= 0) {
        ram[ramAddress] = static_cast<unsigned char>(write & 15);
    }
}
