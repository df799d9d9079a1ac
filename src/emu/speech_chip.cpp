#include "emu/speech_chip.h"

#include "emu/lattice.h"

#include <algorithm>

const std::array<int16_t, 16> SpeechChip::kEnergyTable = {0,  1,  2,  3,  4,  6,  8,   11,
                                                          16, 23, 33, 47, 63, 85, 114, 0};

const std::array<int16_t, 32> SpeechChip::kPitchTable = {
    0,  15, 16, 17, 19, 21, 22, 25, 26, 29, 32,  36,  40,  42,  46,  50,
    55, 60, 64, 68, 72, 76, 80, 84, 86, 93, 101, 110, 120, 132, 144, 159};

// Rows K1-K10; the 4-bit and 3-bit rows fill only their first 16 or 8.
const std::array<std::array<int16_t, 32>, 10> SpeechChip::kCoefficientTable = {{
    {-501, -498, -497, -495, -493, -491, -488, -482, -478, -474, -469, -464, -459, -452, -445, -437,
     -412, -380, -339, -288, -227, -158, -81,  -1,   80,   157,  226,  287,  337,  379,  411,  436},
    {-328, -303, -274, -244, -211, -175, -138, -99, -59, -18, 24,  64,  105, 143, 180, 215,
     248,  278,  306,  331,  354,  374,  392,  408, 422, 435, 445, 455, 463, 470, 476, 506},
    {-441, -387, -333, -279, -225, -171, -117, -63, -9, 45, 98, 152, 206, 260, 314, 368},
    {-328, -273, -217, -161, -106, -50, 5, 61, 116, 172, 228, 283, 339, 394, 450, 506},
    {-328, -282, -235, -189, -142, -96, -50, -3, 43, 90, 136, 182, 229, 275, 322, 368},
    {-256, -212, -168, -123, -79, -35, 10, 54, 98, 143, 187, 232, 276, 320, 365, 409},
    {-308, -260, -212, -164, -117, -69, -21, 27, 75, 122, 170, 218, 266, 314, 361, 409},
    {-256, -161, -66, 29, 124, 219, 314, 409},
    {-256, -176, -96, -15, 65, 146, 226, 307},
    {-205, -132, -59, 14, 87, 160, 234, 307},
}};

const std::array<uint8_t, 10> SpeechChip::kCoefficientBits = {5, 5, 4, 4, 4, 4, 4, 3, 3, 3};

const std::array<int8_t, 51> SpeechChip::kChirp = {0,  3,  15, 40, 76, 108, 113, 80, 37, 38, 76,
                                                   68, 26, 50, 59, 19, 55,  26,  37, 31, 29};

namespace {

constexpr uint8_t kInterpolationShift[8] = {0, 3, 3, 3, 2, 2, 1, 1};

// The noise register is clocked 20 times a sample; the table holds, for
// every 13-bit value, the value 20 clocks later.
constexpr uint16_t clockNoise(uint16_t noise) {
    const unsigned feedback = (noise ^ (noise >> 2) ^ (noise >> 3) ^ (noise >> 12)) & 1u;
    return static_cast<uint16_t>(((noise << 1) | feedback) & 0x1FFF);
}

struct NoiseTable {
    uint16_t after20[8192];
    constexpr NoiseTable() : after20() {
        for (unsigned value = 0; value < 8192; ++value) {
            uint16_t noise = static_cast<uint16_t>(value);
            for (int i = 0; i < 20; ++i) {
                noise = clockNoise(noise);
            }
            after20[value] = noise;
        }
    }
};
constexpr NoiseTable kNoise;

// The DAC's 8-bit value, -128 to 127, as a 16-bit sample: the value in the
// top byte, its low seven bits repeated below it and its sign bit at the
// bottom. The DAC takes the top bits of the 15-bit filter output clipped to
// 12 bits; the table is indexed by the output's top 11 bits (clipping to 12
// bits and then taking the top 8 is clipping the top 11 to 8), so the clip
// is in the table.
struct DacTable {
    int16_t sample[2048];
    constexpr DacTable() : sample() {
        for (int top = -1024; top < 1024; ++top) {
            const int v = top < -128 ? -128 : (top > 127 ? 127 : top);
            const auto bits = static_cast<uint32_t>(v);
            const uint32_t value = (bits << 8) | ((bits & 0x7F) << 1) | ((bits >> 6) & 1);
            sample[top + 1024] = static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
        }
    }
};
constexpr DacTable kDac;

constexpr int32_t wrapSigned(int32_t value, int bits) {
    const uint32_t mask = (1u << bits) - 1;
    const uint32_t sign = 1u << (bits - 1);
    return static_cast<int32_t>(((static_cast<uint32_t>(value) & mask) ^ sign)) -
           static_cast<int32_t>(sign);
}

uint32_t xorshift32(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

} // namespace

uint16_t SpeechChip::noiseAfterSample(uint16_t noise) {
    return kNoise.after20[noise & 0x1FFF];
}

int32_t SpeechChip::mul(int32_t a, int32_t b) {
    return (wrapSigned(a, 10) * wrapSigned(b, 15)) >> 9;
}

int16_t SpeechChip::outputValue(int32_t filterResult) {
    return kDac.sample[(wrapSigned(filterResult, 15) >> 4) + 1024];
}

// ------------------------------------------------------------ ROM routines

bool SpeechChip::readRomBit() {
    return readRomBits(1) != 0;
}

// The first bit read is the most significant.
unsigned SpeechChip::readRomBits(int count) {
    return rom != nullptr ? rom->readBits(count) : 0u;
}

void SpeechChip::sendNibble(uint8_t value) {
    if (rom != nullptr) {
        rom->setLines(false, true, value);
        rom->setLines(false, false, value);
    }
}

void SpeechChip::romBranch() {
    if (rom != nullptr) {
        rom->setLines(true, true, 0);
        rom->setLines(false, false, 0);
    }
}

void SpeechChip::dummyRead() {
    readRomBit();
    dummyReadPending = false;
}

// ------------------------------------------------------ command interface

void SpeechChip::pdcChanged(bool level) {
    pdc = level;
    if (level) {
        return;
    }
    // Falling edge. The bus modes that answer the microcontroller step on.
    switch (busMode) {
    case 1:
    case 3:
        busMode = 0;
        return;
    case 2:
        busMode = 1;
        return;
    case 4:
        busMode = 3;
        return;
    default:
        break;
    }
    if (garbagePending) {
        if (!addressNibblePending && (ctl & 0xE) == kReset) {
            startGarbage();
        } else {
            garbagePending = false;
        }
    }
    if (garbageCountdown != 0) {
        return;
    }
    if (addressNibblePending) {
        addressNibblePending = false;
        dummyReadPending = true;
        sendNibble(ctl);
        return;
    }
    runCommand();
}

void SpeechChip::runCommand() {
    switch (ctl & 0xE) {
    case kReset:
        if (dummyReadPending) {
            dummyRead();
        }
        reset();
        break;
    case kLoadAddress:
        addressNibblePending = true;
        break;
    case kOutput:
        busMode = 4;
        break;
    case kSpeakSlow:
        speak(0);
        break;
    case kReadBit:
        if (dummyReadPending) {
            dummyRead();
        } else {
            const unsigned bit = readRomBit() ? 1u : 0u;
            readBitRegister = static_cast<uint8_t>(((readBitRegister >> 1) | (bit << 3)) & 0xF);
        }
        break;
    case kSpeak:
        speak(forceSlow ? 0 : 1);
        break;
    case kReadBranch:
        romBranch();
        dummyReadPending = false;
        break;
    case kTestTalk:
        busMode = 2;
        break;
    default:
        break;
    }
}

void SpeechChip::speak(uint8_t resetValue) {
    if (dummyReadPending) {
        dummyRead();
    }
    x.fill(0);
    latchedEnergy = 0;
    energy = 0;
    k.fill(0);
    speakPending = speakEnable = true;
    unvoiced = zeroParams = true;
    previousSilent = previousUnvoiced = true;
    subcycleReset = resetValue;
    ++speakCommands;
}

void SpeechChip::reset() {
    speakPending = speakEnable = talking = false;
    pdc = false;
    ctl = 0;
    addressNibblePending = dummyReadPending = false;
    readBitRegister = 0;
    previousSilent = previousUnvoiced = true;
    energyIndex = pitchIndex = 0;
    kIndex.fill(0);
    energy = pitch = 0;
    k.fill(0);
    latchedEnergy = 0;
    subcycle = 0;
    subcycleReset = 1;
    paramCounter = 0;
    interpPeriod = 0;
    inhibit = true;
    unvoiced = zeroParams = holdPitchCounter = false;
    pitchCounter = 0;
    x.fill(0);
    noise = 0x1FFF;
}

void SpeechChip::armGarbage(uint32_t seed) {
    garbagePending = true;
    garbageSeed = seed != 0 ? seed : 1;
}

// The chip's supply coming up leaves its registers random; it speaks from
// wherever they point until its countdown resets it.
void SpeechChip::startGarbage() {
    garbagePending = false;
    speakPending = speakEnable = talking = true;
    subcycleReset = 1;
    unvoiced = zeroParams = inhibit = previousSilent = false;
    holdPitchCounter = false;

    uint32_t state = garbageSeed;
    auto draw = [&state] { return xorshift32(state); };
    garbageCountdown = static_cast<int32_t>(draw() % 1760 + 240);
    previousUnvoiced = draw() & 1;
    energyIndex = static_cast<uint8_t>(draw() % 14 + 1);
    pitchIndex = static_cast<uint8_t>(draw() & 31);
    for (int i = 0; i < 10; ++i) {
        const uint32_t mask = (1u << kCoefficientBits[i]) - 1;
        kIndex[i] = static_cast<uint8_t>(draw() & mask);
    }
    energy = latchedEnergy = kEnergyTable[draw() % 14 + 1];
    pitch = kPitchTable[draw() & 31];
    for (int i = 0; i < 10; ++i) {
        const uint32_t mask = (1u << kCoefficientBits[i]) - 1;
        k[i] = kCoefficientTable[i][draw() & mask];
    }
    interpPeriod = static_cast<uint8_t>(draw() & 7);
    paramCounter = static_cast<uint8_t>(draw() % 12);
    subcycle = static_cast<uint8_t>((draw() & 1) + 1);
    pitchCounter = static_cast<uint16_t>(draw() % 160);
    noise = static_cast<uint16_t>(draw() % 8191 + 1);
    garbageSeed = draw();
    if (rom != nullptr) {
        rom->address = garbageSeed & 0x3FFF;
        rom->bitCount = 0;
        rom->lastCommand = SpeechRom::kRead;
    }
}

// ------------------------------------------------------------- synthesis

int16_t SpeechChip::nextSample() {
    if (garbageCountdown != 0) {
        if (--garbageCountdown == 0) {
            reset();
        }
    }
    if (!talking) {
        advanceTiming(false);
        return kIdleSample;
    }
    if (interpPeriod == 0 && paramCounter == kLastParameter && subcycle == 1) {
        readFrame();
    } else if (subcycle == 2 && paramCounter < kLastParameter) {
        updateParameter(paramCounter);
    }

    if (previousUnvoiced) {
        excitation = (noise & 1) ? -64 : 64;
    } else {
        excitation = pitchCounter < 51 ? kChirp[pitchCounter] : 0;
    }
    noise = noiseAfterSample(noise);
    const int16_t sample = outputValue(filter());

    advanceTiming(true);

    // The chip's pitch counter has 9 bits, but it never reaches 512: it
    // starts again at the period, which is at most the table's longest
    // pitch plus one (pitches are table values or lie between two).
    pitchCounter = static_cast<uint16_t>(pitchCounter + 1);
    const int period = pitchExtraSample ? pitch + 1 : pitch;
    if (static_cast<int>(pitchCounter) >= period || holdPitchCounter) {
        pitchCounter = 0;
    }
    return sample;
}

// A resting chip's frame boundary changes nothing, so only its timing
// moves: round a frame of eight interpolation periods, each of parameter
// slots that run from subcycleReset to kSlotEnd (the last one to
// kLastSlotEnd), as advanceTiming steps them. Until the subcycle is in its
// slot's range (a reset, or a new subcycle reset, can leave it below), the
// samples go one by one.
void SpeechChip::restingSamples(uint32_t count) {
    const uint32_t first = subcycleReset;
    auto inRange = [&] {
        return subcycle >= first &&
               subcycle < (paramCounter == kLastParameter ? kLastSlotEnd : kSlotEnd);
    };
    for (; count != 0 && !inRange(); --count) {
        advanceTiming(false);
    }
    if (count == 0) {
        return;
    }
    const uint32_t slot = kSlotEnd - first;
    const uint32_t period = kLastParameter * slot + (kLastSlotEnd - first);
    const uint32_t frame = (kLastPeriod + 1) * period;
    const uint32_t at =
        (interpPeriod * period + paramCounter * slot + (subcycle - first) + count % frame) % frame;
    interpPeriod = static_cast<uint8_t>(at / period);
    const uint32_t inPeriod = at % period;
    paramCounter = static_cast<uint8_t>(std::min(inPeriod / slot, kLastParameter));
    subcycle = static_cast<uint8_t>(first + inPeriod - paramCounter * slot);
}

void SpeechChip::advanceTiming(bool talkingForm) {
    ++subcycle;
    if (subcycle == kLastSlotEnd && paramCounter == kLastParameter) {
        if (interpPeriod == kLastPeriod) {
            frameBoundary(talkingForm);
        }
        interpPeriod = (interpPeriod + 1) & kLastPeriod;
        paramCounter = 0;
        subcycle = subcycleReset;
    } else if (subcycle == kSlotEnd) {
        ++paramCounter;
        subcycle = subcycleReset;
    }
}

void SpeechChip::frameBoundary(bool talkingForm) {
    if (talkingForm) {
        if (inhibit) {
            holdPitchCounter = true;
        }
        previousSilent = energyIndex == 0;
        previousUnvoiced = pitchIndex == 0;
    }
    talking = speakEnable;
    if (!talking && speakPending) {
        speakEnable = true;
    }
}

void SpeechChip::readFrame() {
    unvoiced = false;
    zeroParams = false;
    const unsigned code = readRomBits(4);
    energyIndex = static_cast<uint8_t>(code);
    if (energyOffset != 0 && code != 0 && code != 15) {
        energyIndex =
            static_cast<uint8_t>(std::clamp(static_cast<int32_t>(code) + energyOffset, 1, 14));
    }
    if (energyIndex != 0 && energyIndex != 15) {
        const bool repeat = readRomBit();
        pitchIndex = static_cast<uint8_t>(readRomBits(5));
        unvoiced = pitchIndex == 0;
        if (!repeat) {
            const int coefficients = pitchIndex != 0 ? 10 : 4;
            for (int i = 0; i < coefficients; ++i) {
                kIndex[i] = static_cast<uint8_t>(readRomBits(kCoefficientBits[i]));
            }
        }
    }
    if (energyIndex == 15) {
        speakPending = speakEnable = false;
    }
    inhibit = (previousUnvoiced && pitchIndex != 0) || (!previousUnvoiced && pitchIndex == 0) ||
              (previousSilent && energyIndex != 0);
}

inline void SpeechChip::updateParameter(unsigned step) {
    const unsigned shift = kInterpolationShift[interpPeriod];
    const int32_t enable = (inhibit && interpPeriod != 0) ? 0 : 1;
    if (step == 0 && interpPeriod == 0) {
        holdPitchCounter = false;
    }
    int16_t* current;
    int32_t target;
    bool zero;
    if (step == 0) {
        current = &energy;
        target = kEnergyTable[energyIndex & 15];
        zero = zeroParams;
    } else if (step == 1) {
        current = &pitch;
        target = kPitchTable[pitchIndex & 31];
        zero = zeroParams;
    } else {
        const unsigned n = step - 2;
        current = &k[n];
        target = kCoefficientTable[n][kIndex[n] & 31];
        zero = n < 4 ? zeroParams : unvoiced;
    }
    const int32_t moved = *current + (((target - *current) * enable) >> shift);
    *current = zero ? 0 : static_cast<int16_t>(static_cast<uint16_t>(moved & 0xFFFF));
}

// The top stage's input is mul(energy, excitation * 64): energies are table
// values or lie between two (at most 114, within mul's 10 bits) and the
// excitation times 64 is at most 7232 (within its 15), so the product needs
// no wrapping and the shift by 9 is one by 3.
inline int32_t SpeechChip::filter() {
    const int32_t forward = Lattice::step(k, x, (latchedEnergy * excitation) >> 3);
    latchedEnergy = energy;
    return forward;
}
