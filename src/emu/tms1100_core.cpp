/*
 * Turns the program ROM and the two PLAs of a ROM set into lookup tables and puts the registers in
 * their starting state. install stores the raw images, buildDecodeTables derives the tables from
 * them, and reset comes last because it drives the O lines from the output table. The helpers
 * supply what an opcode's range fixes; the microinstruction PLA supplies the rest.
 */
#include "emu/tms1100_core.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// The page's program counter is a six-bit shift register with feedback:
// 1 when bits 5 and 4 are equal, except that 0x1F feeds 1 and 0x3F feeds 0,
// which puts all 64 values in one cycle.
constexpr unsigned shiftPc(unsigned pc) {
    unsigned feedback = ((pc >> 5) & 1) == ((pc >> 4) & 1) ? 1u : 0u;
    // Without these two cases 0x1F would step to 0x3E, and 0x3F would step to itself for ever.
    // With them the order runs 0, 1, 3, 7, 0x0F, 0x1F, 0x3F, 0x3E, 0x3D and so on.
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
        // A mask with the one selected bit clear. Opcode 0x31 gives c = 8 once its low bits are
        // reversed, so bit 2 and the mask 1011; RBIT ANDs it into the cell and SBIT ORs in its
        // complement.
        return 15u & ~(1u << (c >> 2));
    }
    if (opcode <= 0x7F) {
        return c;
    }
    return 0;
}

} // namespace

const std::array<uint8_t, 64> Tms1100Core::kNextPc = makeNextPcTable();

unsigned Tms1100Core::nextPc(unsigned pc) {
    return kNextPc[pc & 0x3F];
}

void Tms1100Core::install(const RomSet& romSet) {
    // A longer image is cut and a shorter one is followed by zeros. The decode tables still
    // describe the previous PLAs until buildDecodeTables runs.
    std::size_t bytes = std::min(romSet.programRom.size(), rom.size());
    std::fill(rom.begin(), rom.end(), 0);
    std::copy_n(romSet.programRom.begin(), bytes, rom.begin());
    microTerms = romSet.microTerms;
    outputTerms = romSet.outputTerms;
}

Tms1100Core::Kind Tms1100Core::kindOf(uint32_t fixed) {
    constexpr std::pair<uint32_t, Kind> kKinds[] = {
        {kBr, kBrKind},     {kCall, kCallKind}, {kRetn, kRetnKind}, {kSetr, kSetrKind},
        {kRstr, kRstrKind}, {kTdo, kTdoKind},   {kLdx, kLdxKind},   {kComx, kComxKind},
        {kLdp, kLdpKind},   {kComc, kComcKind}, {kSbit, kSbitKind}, {kRbit, kRbitKind},
    };
    for (const auto& [op, kind] : kKinds) {
        if (fixed & op) {
            return kind;
        }
    }
    return kPlain;
}

void Tms1100Core::buildDecodeTables() {
    // The output PLA has five inputs (SL and A): 32 words, looked up at TDO
    // however many terms the file spelled them with.
    for (unsigned input = 0; input < outputTable.size(); ++input) {
        outputTable[input] = static_cast<uint8_t>(evaluatePla(outputTerms, input) & 0xFF);
    }
    for (unsigned opcode = 0; opcode < 256; ++opcode) {
        // An idle active-low column reads 1, so the XOR turns a raw word of 0x3FC8 into no
        // micro-operations.
        uint32_t raw = evaluatePla(microTerms, opcode) & 0xFFFF;
        microOps[opcode] = raw ^ kActiveLowColumns;
        fixedOps[opcode] = fixedOpsOf(opcode);
    }
    for (unsigned opcode = 0; opcode < 256; ++opcode) {
        const uint32_t micro = microOps[opcode];
        const uint32_t fixed = fixedOps[opcode];
        Decoded& d = decoded_[opcode];
        d = decodeMicro(micro);
        bool readsK = false;
        d.cki = static_cast<uint8_t>(ckiConstantOf(opcode, readsK));
        d.flags |=
            static_cast<uint8_t>(((fixed & kFlowFixed) ? kFlow : 0) | (readsK ? kReadsK : 0) |
                                 ((fixed & kPhase2Fixed) ? kSlowPhase2 : 0));
        d.kind = kindOf(fixed);
        const auto* known =
            std::find_if(std::begin(kHandled), std::end(kHandled), [&](const Handled& handled) {
                return handled.micro == micro && handled.kind == d.kind;
            });
        // When nothing matches, the distance is the size of kHandled, which is kGeneralHandler,
        // the last entry of dispatch's table.
        handler_[opcode] = static_cast<uint8_t>(known - std::begin(kHandled));
    }
    decoded_[kEmptyOp] = Decoded{};
    handler_[kEmptyOp] = 0;
}

// A, X, Y, SL and the RAM keep their values. readK is not called here, but writeR and writeO must
// be set, since an empty std::function throws when called.
void Tms1100Core::reset() {
    pa = pb = 15;
    pc = 0;
    ca = cb = cs = 0;
    cl = 0;
    s = 0;
    r = 0;
    // The first instruction after a reset only fetches, from page 15 of chapter 0: address 0x3C0.
    current_ = kEmptyOp;
    phase = 0;
    latchPage();
    latchRamAddress();
    writeR(0);
    writeO(outputTable[0]);
    writeR(0);
}
