// The clock's microcontroller: a TMS1100-type 4-bit core.
//
//   K1 K2 K4 K8  -> readK           (read by TKA, KNEZ and the other 0x08-0x0F opcodes)
//   R0-R10       <- writeR          (latch changes made by SETR and RSTR)
//   O0-O7        <- writeO          (TDO: the output PLA of SL and A)
//
// 2048 bytes of program ROM in two chapters of sixteen 64-byte pages, 128
// four-bit RAM cells in eight files of sixteen. Instruction decoding is not
// hard-wired: the microinstruction PLA of the dump set says which of sixteen
// micro-operations each opcode performs; branches, calls, page and X loads,
// R line and RAM bit operations and TDO are decoded by fixed opcode ranges.
//
// One call of step is one oscillator cycle; six make an instruction. The
// phases follow the chip: phase 0 branches and reads RAM and K, phase 1
// loads the adder inputs, phase 2 adds, sets status, writes RAM and drives
// the outputs, phase 4 loads A, Y and SL and fetches the next opcode.
// Modelled: everything the program can observe. Not modelled: the
// oscillator, the INIT pin (reset is a call) and the chip's test modes.
#pragma once

#include "emu/rom_set.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class Tms1100Core {
  public:
    // Micro-operations, one bit per column of the microinstruction PLA's
    // output (after the active-low columns have been inverted).
    enum MicroOp : uint32_t {
        kStsl = 1u << 0, // SL = S
        kAuty = 1u << 1, // Y = adder
        kAuta = 1u << 2, // A = adder
        kCin = 1u << 3,  // carry in = 1
        kC8 = 1u << 4,   // status = carry out
        kNe = 1u << 5,   // status cleared when N == P
        kCkn = 1u << 6,  // N |= CKI
        k15tn = 1u << 7, // N |= 15
        kMtn = 1u << 8,  // N |= M
        kNatn = 1u << 9, // N |= ~A
        kAtn = 1u << 10, // N |= A
        kMtp = 1u << 11, // P |= M
        kYtp = 1u << 12, // P |= Y
        kCkp = 1u << 13, // P |= CKI
        kCkm = 1u << 14, // M = CKI
        kSto = 1u << 15, // M = A
    };
    // The PLA's columns 3 and 6-13 are active low.
    static constexpr uint32_t kActiveLowColumns = 0x3FC8;

    // Instructions decoded by fixed opcode ranges.
    enum FixedOp : uint32_t {
        kComx = 1u << 0,
        kTdo = 1u << 1,
        kComc = 1u << 2,
        kRstr = 1u << 3,
        kSetr = 1u << 4,
        kRetn = 1u << 5,
        kLdp = 1u << 6,
        kLdx = 1u << 7,
        kSbit = 1u << 8,
        kRbit = 1u << 9,
        kBr = 1u << 10,
        kCall = 1u << 11,
    };

    static constexpr int kStepsPerInstruction = 6;
    static constexpr std::size_t kRomBytes = 2048;
    static constexpr std::size_t kRamCells = 128;

    std::function<unsigned char()> readK;
    std::function<void(unsigned short)> writeO;
    std::function<void(unsigned int)> writeR;

    std::array<unsigned char, kRamCells> ram{};
    std::array<unsigned char, kRomBytes> rom{};
    std::vector<PlaTerm> microTerms;
    std::vector<PlaTerm> outputTerms;
    std::array<uint8_t, 32> outputTable{}; // the output PLA by input (SL in bit 4, A)
    std::array<uint32_t, 256> fixedOps{};
    std::array<uint32_t, 256> microOps{};

    // Registers.
    unsigned pc = 0, sr = 0, pa = 0, pb = 0;
    unsigned ca = 0, cb = 0, cs = 0, cl = 0;
    unsigned a = 0, x = 0, y = 0, s = 0, sl = 0;
    uint32_t r = 0;

    // Per-instruction state, visible for tests.
    unsigned opcode = 0;
    unsigned phase = 0;
    unsigned ramAddress = 0;
    unsigned romAddress = 0;

    // Installs the program ROM and the two PLAs of a loaded set; the caller
    // then builds the decode tables and resets.
    void install(const RomSet& romSet);
    void buildDecodeTables();
    void reset();

    inline void step();
    // The four phases that act, for a caller that runs a whole instruction
    // (phases 0 to 5) at once and keeps its own count of the steps between
    // them; phase 3 and phase 5 do nothing. They leave `phase` as it is.
    inline void phase0();
    inline void phase1();
    inline void phase2();
    inline void phase4();

    // The 64-step program counter sequence of a page.
    static unsigned nextPc(unsigned pc);
    static unsigned reverseNibble(unsigned value) {
        return ((value & 1) << 3) | ((value & 2) << 1) | ((value & 4) >> 1) | ((value & 8) >> 3);
    }

  private:
    // Everything the phases need of an opcode, decided when the tables are
    // built, so that a step is table lookups and bit operations: the masks
    // that gate 15, A, ~A, CKI, M and Y onto the adder inputs, the constant
    // CKI carries when it does not carry K, and how status and the RAM write
    // are formed.
    enum Flag : uint8_t {
        kFlow = 1 << 0,       // BR, CALL or RETN in phase 0
        kReadsK = 1 << 1,     // CKI carries the K lines
        kSlowPhase2 = 1 << 2, // a fixed instruction acts in phase 2
        kWrites = 1 << 3,     // STO or CKM
        kLoadsA = 1 << 4,     // AUTA
        kLoadsY = 1 << 5,     // AUTY
        kLoadsSl = 1 << 6,    // STSL
    };
    struct Decoded {
        uint8_t flags = 0;
        uint8_t cki = 0;
        // N gets 15, A (ATN), ~A (NATN: A XOR 15), CKI and M; ATN and NATN
        // together give 15.
        uint8_t nConst = 0, nA = 0, aInvert = 0, nCki = 0, nRam = 0;
        uint8_t pCki = 0, pRam = 0, pY = 0;
        uint8_t carryIn = 0;
        uint8_t noC8 = 1;     // status is not the carry
        uint8_t noNe = 1;     // status does not compare N and P
        uint8_t writeA = 0;   // 15 when the RAM write takes A
        uint8_t writeCki = 0; // 15 when it takes CKI
        uint8_t unused = 0;
    };
    static_assert(sizeof(Decoded) == 16);
    static constexpr unsigned kEmptyOp = 256; // the opcode a reset leaves: no operations
    static constexpr uint32_t kPhase2Fixed =
        kSetr | kRstr | kTdo | kLdx | kComx | kLdp | kComc | kSbit | kRbit;
    static constexpr uint32_t kFlowFixed = kBr | kCall | kRetn;

    std::array<Decoded, 257> decoded_{};
    unsigned current_ = kEmptyOp; // index into decoded_
    static const std::array<uint8_t, 64> kNextPc;

    unsigned cki_ = 0;
    unsigned ramValue_ = 0;
    unsigned p_ = 0, n_ = 0, carryIn_ = 0;
    unsigned sum_ = 0;

    void branch();
    void slowPhase2(unsigned status);
};

inline void Tms1100Core::phase0() {
    const Decoded& d = decoded_[current_];
    if (d.flags & kFlow) {
        branch();
    }
    cki_ = (d.flags & kReadsK) ? (readK() & 15u) : d.cki;
    ramValue_ = ram[ramAddress] & 15u;
    // P, N and the carry input start at 0; phase 1 sets them whole.
}

inline void Tms1100Core::phase1() {
    const Decoded& d = decoded_[current_];
    romAddress = (ca << 10) | (pa << 6) | pc;
    n_ = d.nConst | ((a ^ d.aInvert) & d.nA) | (cki_ & d.nCki) | (ramValue_ & d.nRam);
    p_ = (cki_ & d.pCki) | (ramValue_ & d.pRam) | (y & d.pY);
    carryIn_ = d.carryIn;
}

inline void Tms1100Core::phase2() {
    const Decoded& d = decoded_[current_];
    sum_ = p_ + n_ + carryIn_;
    unsigned status = ((sum_ >> 4) | d.noC8) & (static_cast<unsigned>(n_ != p_) | d.noNe);
    if (d.flags & kSlowPhase2) {
        slowPhase2(status);
    } else {
        s = status;
        if (d.flags & kWrites) {
            ram[ramAddress] = static_cast<unsigned char>((a & d.writeA) | (cki_ & d.writeCki));
        }
    }
}

inline void Tms1100Core::phase4() {
    const Decoded& d = decoded_[current_];
    const unsigned result = sum_ & 15u;
    a = (d.flags & kLoadsA) ? result : a;
    y = (d.flags & kLoadsY) ? result : y;
    sl = (d.flags & kLoadsSl) ? s : sl;
    opcode = rom[romAddress & 0x7FFu];
    current_ = opcode;
    pc = kNextPc[pc];
    ramAddress = (x << 4) | y;
}

inline void Tms1100Core::step() {
    switch (phase) {
    case 0:
        phase0();
        break;
    case 1:
        phase1();
        break;
    case 2:
        phase2();
        break;
    case 4:
        phase4();
        break;
    default:
        break;
    }
    phase = phase == 5 ? 0 : phase + 1;
}
