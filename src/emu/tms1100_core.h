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
#include <iterator>
#include <utility>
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
    unsigned opcode() const { return current_ & 0xFFu; }
    unsigned phase = 0;
    // The RAM address X and Y select, latched in phase 4 as the next
    // instruction uses it: made again only when X or Y has changed.
    unsigned ramAddress = 0;
    void latchRamAddress() { ramAddress = (x << 4) | y; }
    unsigned romAddress = 0;
    // The chapter and page of the next fetch, (CA << 10) | (PA << 6): made
    // again only when a branch, call or return moves them, or at reset.
    unsigned pageBase = 0;
    void latchPage() { pageBase = (ca << 10) | (pa << 6); }

    // Installs the program ROM and the two PLAs of a loaded set; the caller
    // then builds the decode tables and resets.
    void install(const RomSet& romSet);
    void buildDecodeTables();
    void reset();

    inline void step();
    // The four phases that act, as step runs them; phase 3 and phase 5 do
    // nothing. They leave `phase` as it is. `lines` is the board: anything
    // with readK, writeR and writeO, called directly so that a board's hot
    // path needs no std::function.
    template <class Lines> inline void phase0(Lines& lines);
    inline void phase1();
    // Phases 0 to 5 in one call, for a caller that can see nothing between
    // them: K is read where phase 0 reads it and R and O written where
    // phase 2 writes them, so a caller that counts the steps itself sees
    // every line change as the phases would give it.
    template <class Lines> inline void instruction(Lines& lines);
    template <class Lines> inline void phase2(Lines& lines);
    inline void phase4();

    // The board lines through the std::function members above: what step()
    // drives.
    struct FunctionLines {
        Tms1100Core& core;
        unsigned char readK() { return core.readK(); }
        void writeR(unsigned int lines) { core.writeR(lines); }
        void writeO(unsigned short lines) { core.writeO(lines); }
    };

    // The 64-step program counter sequence of a page.
    static unsigned nextPc(unsigned pc);
    static unsigned reverseNibble(unsigned value) {
        static constexpr uint8_t kReversed[16] = {0, 8, 4, 12, 2, 10, 6, 14,
                                                  1, 9, 5, 13, 3, 11, 7, 15};
        return kReversed[value & 15];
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
    // The fixed instruction an opcode runs besides its micro-operations.
    enum Kind : uint8_t {
        kPlain,
        kBrKind,
        kCallKind,
        kRetnKind,
        kSetrKind,
        kRstrKind,
        kTdoKind,
        kLdxKind,
        kComxKind,
        kLdpKind,
        kComcKind,
        kSbitKind,
        kRbitKind,
    };
    struct Decoded {
        uint8_t flags = 0;
        uint8_t cki = 0;
        // N gets 15, A (ATN), ~A (NATN: A XOR 15), CKI and M; ATN and NATN
        // together give 15.
        uint8_t nConst = 0, nA = 0, aInvert = 0, nCki = 0, nRam = 0;
        uint8_t pCki = 0, pRam = 0, pY = 0;
        uint8_t carryIn = 0;
        uint8_t noC8 = 1;      // status is not the carry
        uint8_t noNe = 1;      // status does not compare N and P
        uint8_t writeA = 0;    // 15 when the RAM write takes A
        uint8_t writeCki = 0;  // 15 when it takes CKI
        uint8_t kind = kPlain; // the fixed instruction, if any
    };
    static_assert(sizeof(Decoded) == 16);

    static constexpr uint8_t gate(uint32_t micro, uint32_t op) { return (micro & op) ? 15 : 0; }
    // The parts of Decoded that the micro-operation word alone decides.
    static constexpr Decoded decodeMicro(uint32_t micro) {
        Decoded d;
        d.flags = static_cast<uint8_t>(
            ((micro & (kSto | kCkm)) ? kWrites : 0) | ((micro & kAuta) ? kLoadsA : 0) |
            ((micro & kAuty) ? kLoadsY : 0) | ((micro & kStsl) ? kLoadsSl : 0));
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
        return d;
    }
    template <uint32_t Micro> static constexpr Decoded kDecodedMicro = decodeMicro(Micro);

    // The opcodes that get a handler of their own, compiled with the
    // micro-operation word and the fixed instruction as constants: those of
    // the TMS1100's documented instruction set, which a dump set's PLA is
    // expected to use. An opcode with any other word runs the same steps
    // through the general decode.
    struct Handled {
        uint32_t micro;
        Kind kind;
    };
    static constexpr Handled kHandled[] = {
        {0, kPlain}, // no operations: the opcode a reset leaves
        {0, kBrKind},
        {0, kCallKind},
        {0, kRetnKind},
        {0, kSetrKind},
        {0, kRstrKind},
        {0, kTdoKind},
        {0, kLdxKind},
        {0, kComxKind},
        {0, kLdpKind},
        {0, kComcKind},
        {0, kSbitKind},
        {0, kRbitKind},
        {kMtp | kAtn | kNe, kPlain},                 // MNEA
        {kMtp | kNatn | kCin | kC8, kPlain},         // ALEM
        {kYtp | kAtn | kNe | kStsl, kPlain},         // YNEA
        {kMtp | kSto | kAuta, kPlain},               // XMA
        {kYtp | k15tn | kAuty | kC8, kPlain},        // DYN
        {kYtp | kCin | kAuty | kC8, kPlain},         // IYC
        {kMtp | kAtn | kAuta | kC8, kPlain},         // AMAAC
        {kMtp | k15tn | kAuta | kC8, kPlain},        // DMAN
        {kCkp | kAuta, kPlain},                      // TKA
        {kCkp | kNe, kPlain},                        // KNEZ
        {kAtn | kAuty, kPlain},                      // TAY
        {kMtp | kAuta, kPlain},                      // TMA
        {kMtp | kAuty, kPlain},                      // TMY
        {kYtp | kAuta, kPlain},                      // TYA
        {kSto | kYtp | k15tn | kAuty | kC8, kPlain}, // TAMDYN
        {kSto | kYtp | kCin | kAuty | kC8, kPlain},  // TAMIYC
        {kSto | kAuta, kPlain},                      // TAMZA
        {kSto, kPlain},                              // TAM
        {kCkn | kMtn | kCin | kC8, kPlain},          // TBIT1
        {kMtp | kNatn | kCin | kAuta | kC8, kPlain}, // SAMAN
        {kNatn | kCin | kAuta | kC8, kPlain},        // CPAIZ
        {kMtp | kCin | kAuta | kC8, kPlain},         // IMAC
        {kMtp | kNe, kPlain},                        // MNEZ
        {kCkp | kAuty, kPlain},                      // TCY
        {kYtp | kCkn | kNe, kPlain},                 // YNEC
        {kCkm | kYtp | kCin | kAuty, kPlain},        // TCMIY
        {kCkp | kAtn | kCin | kAuta | kC8, kPlain},  // AC1AC
        {kAuta, kPlain},                             // CLA
    };
    static constexpr unsigned kGeneralHandler = std::size(kHandled);
    static constexpr unsigned kEmptyOp = 256; // the opcode a reset leaves: no operations
    static constexpr uint32_t kPhase2Fixed =
        kSetr | kRstr | kTdo | kLdx | kComx | kLdp | kComc | kSbit | kRbit;
    static constexpr uint32_t kFlowFixed = kBr | kCall | kRetn;

    std::array<Decoded, 257> decoded_{};
    std::array<uint8_t, 257> handler_{}; // index into kHandled, or kGeneralHandler
    unsigned current_ = kEmptyOp;        // index into decoded_
    static const std::array<uint8_t, 64> kNextPc;

    unsigned cki_ = 0;
    unsigned ramValue_ = 0;
    unsigned p_ = 0, n_ = 0, carryIn_ = 0;
    unsigned sum_ = 0;

    static Kind kindOf(uint32_t fixed);
    inline void branch(unsigned kind);
    template <class Lines>
    inline void slowPhase2(Lines& lines, const Decoded& m, unsigned kind, unsigned status,
                           unsigned cki, unsigned ramValue);
    // One instruction. `d` is the current opcode's decode and `m` the part
    // its micro-operation word decides; in a handler, `m` and `Fixed` (the
    // fixed instruction, kGeneral for the general decode) are constants.
    static constexpr unsigned kGeneral = 255;
    // The steps of an instruction, shared by the phases and by execute; `m`
    // gives what the micro-operation word decides.
    template <class Lines> [[gnu::always_inline]] unsigned readCki(const Decoded& d, Lines& lines) {
        return (d.flags & kReadsK) ? (lines.readK() & 15u) : d.cki;
    }
    [[gnu::always_inline]] unsigned adderN(const Decoded& m, unsigned cki,
                                           unsigned ramValue) const {
        return m.nConst | ((a ^ m.aInvert) & m.nA) | (cki & m.nCki) | (ramValue & m.nRam);
    }
    [[gnu::always_inline]] unsigned adderP(const Decoded& m, unsigned cki,
                                           unsigned ramValue) const {
        return (cki & m.pCki) | (ramValue & m.pRam) | (y & m.pY);
    }
    [[gnu::always_inline]] static unsigned statusOf(const Decoded& m, unsigned sum, unsigned n,
                                                    unsigned p) {
        return ((sum >> 4) | m.noC8) & (static_cast<unsigned>(n != p) | m.noNe);
    }
    // Phase 2 of an opcode without a fixed instruction.
    [[gnu::always_inline]] void plainPhase2(const Decoded& m, unsigned status, unsigned cki) {
        s = status;
        if (m.flags & kWrites) {
            ram[ramAddress] = static_cast<unsigned char>((a & m.writeA) | (cki & m.writeCki));
        }
    }
    // Phase 4: A, Y and SL loaded, the next opcode fetched.
    [[gnu::always_inline]] void loadAndFetch(const Decoded& m, unsigned result) {
        a = (m.flags & kLoadsA) ? result : a;
        if (m.flags & kLoadsY) {
            y = result;
            latchRamAddress();
        }
        sl = (m.flags & kLoadsSl) ? s : sl;
        current_ = rom[romAddress & 0x7FFu];
        pc = kNextPc[pc];
    }
    template <unsigned Fixed, class Lines>
    [[gnu::always_inline]] inline void execute(const Decoded& d, const Decoded& m, Lines& lines);
    template <std::size_t I, class Lines> static void handle(Tms1100Core& core, Lines& lines) {
        core.execute<kHandled[I].kind>(core.decoded_[core.current_],
                                       kDecodedMicro<kHandled[I].micro>, lines);
    }
    template <class Lines> static void handleGeneral(Tms1100Core& core, Lines& lines) {
        const Decoded& d = core.decoded_[core.current_];
        core.execute<kGeneral>(d, d, lines);
    }
    template <class Lines, std::size_t... I>
    void dispatch(Lines& lines, std::index_sequence<I...>) {
        using Handler = void (*)(Tms1100Core&, Lines&);
        static constexpr Handler kHandlers[] = {&Tms1100Core::handle<I, Lines>...,
                                                &Tms1100Core::handleGeneral<Lines>};
        kHandlers[handler_[current_]](*this, lines);
    }
};

inline void Tms1100Core::branch(unsigned kind) {
    switch (kind) {
    case kBrKind:
        if (s) {
            if (cl == 0) {
                pa = pb;
            }
            ca = cb;
            pc = current_ & 0x3Fu;
            latchPage();
        }
        break;
    case kCallKind:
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
            pc = current_ & 0x3Fu;
            latchPage();
        }
        break;
    default: // RETN
        if (cl) {
            pc = sr;
            ca = cs;
            cl = 0;
        }
        pa = pb;
        latchPage();
        break;
    }
}

template <class Lines> inline void Tms1100Core::phase0(Lines& lines) {
    const Decoded& d = decoded_[current_];
    if (d.flags & kFlow) {
        branch(d.kind);
    }
    cki_ = readCki(d, lines);
    ramValue_ = ram[ramAddress] & 15u;
    // P, N and the carry input start at 0; phase 1 sets them whole.
}

inline void Tms1100Core::phase1() {
    const Decoded& d = decoded_[current_];
    romAddress = pageBase | pc;
    n_ = adderN(d, cki_, ramValue_);
    p_ = adderP(d, cki_, ramValue_);
    carryIn_ = d.carryIn;
}

template <class Lines> inline void Tms1100Core::phase2(Lines& lines) {
    const Decoded& d = decoded_[current_];
    sum_ = p_ + n_ + carryIn_;
    const unsigned status = statusOf(d, sum_, n_, p_);
    if (d.flags & kSlowPhase2) {
        slowPhase2(lines, d, d.kind, status, cki_, ramValue_);
    } else {
        plainPhase2(d, status, cki_);
    }
}

// Phase 2 of the opcodes that also run a fixed instruction: the RAM bit
// operations and the R, O, X, page buffer and chapter buffer changes.
template <class Lines>
inline void Tms1100Core::slowPhase2(Lines& lines, const Decoded& m, unsigned kind, unsigned status,
                                    unsigned cki, unsigned ramValue) {
    bool writes = m.flags & kWrites;
    unsigned write = writes ? (a & m.writeA) | (cki & m.writeCki) : ramValue;
    switch (kind) {
    case kSbitKind:
        write |= cki ^ 15u;
        writes = true;
        break;
    case kRbitKind:
        write &= cki;
        writes = true;
        break;
    case kSetrKind:
        r |= 1u << ((x & 4) ? y + 16 : y);
        lines.writeR(r & 0x7FF);
        break;
    case kRstrKind:
        r &= ~(1u << ((x & 4) ? y + 16 : y));
        lines.writeR(r & 0x7FF);
        break;
    case kTdoKind:
        lines.writeO(outputTable[((sl << 4) | a) & 31]);
        break;
    case kLdxKind:
        x = reverseNibble(current_ & 15u) >> 1;
        break;
    case kComxKind:
        x ^= 4;
        break;
    case kLdpKind:
        pb = reverseNibble(current_ & 15u);
        break;
    case kComcKind:
        cb ^= 1;
        break;
    default:
        break;
    }
    s = status;
    if (writes) {
        ram[ramAddress] = static_cast<unsigned char>(write & 15);
    }
    if (kind == kLdxKind || kind == kComxKind) {
        latchRamAddress();
    }
}

inline void Tms1100Core::phase4() {
    loadAndFetch(decoded_[current_], sum_ & 15u);
}

template <class Lines> inline void Tms1100Core::instruction(Lines& lines) {
    dispatch(lines, std::make_index_sequence<std::size(kHandled)>{});
}

template <unsigned Fixed, class Lines>
inline void Tms1100Core::execute(const Decoded& d, const Decoded& m, Lines& lines) {
    constexpr bool general = Fixed == kGeneral;
    constexpr bool flow = Fixed == kBrKind || Fixed == kCallKind || Fixed == kRetnKind;
    constexpr bool slow = !general && !flow && Fixed != kPlain;
    if (general ? (d.flags & kFlow) != 0 : flow) {
        branch(general ? d.kind : Fixed);
    }
    // K is read only where something takes CKI: reading it changes nothing.
    const bool takesCki =
        general || Fixed == kSbitKind || Fixed == kRbitKind || (m.nCki | m.pCki | m.writeCki) != 0;
    const unsigned cki = takesCki ? readCki(d, lines) : 0;
    const unsigned ramValue = ram[ramAddress] & 15u;
    romAddress = pageBase | pc;
    const unsigned n = adderN(m, cki, ramValue);
    const unsigned p = adderP(m, cki, ramValue);
    const unsigned sum = p + n + m.carryIn;
    const unsigned status = statusOf(m, sum, n, p);
    if (general ? (d.flags & kSlowPhase2) != 0 : slow) {
        slowPhase2(lines, m, general ? d.kind : Fixed, status, cki, ramValue);
    } else {
        plainPhase2(m, status, cki);
    }
    loadAndFetch(m, sum & 15u);
}

inline void Tms1100Core::step() {
    FunctionLines lines{*this};
    switch (phase) {
    case 0:
        phase0(lines);
        break;
    case 1:
        phase1();
        break;
    case 2:
        phase2(lines);
        break;
    case 4:
        phase4();
        break;
    default:
        break;
    }
    phase = phase == 5 ? 0 : phase + 1;
}
