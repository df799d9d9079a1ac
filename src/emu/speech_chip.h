// The clock's LPC speech synthesizer chip.
//
//   CTL1-CTL8  4-bit command bus, latched from the microcontroller's O0-O3;
//              the chip drives it back in some bus modes (readCtl)
//   PDC        command strobe from R7: commands act on its falling edge
//   M0, M1, ADD1-8, DATA   to and from the serial speech ROM
//   audio out  one 8-bit sample per 80 speech clocks (nextSample)
//
// Modelled: the command interface with its bus modes and talk status, the
// address loading and bit reading of the speech ROM, the power-up garbage
// the chip speaks when its supply comes up, and the synthesis: frames of
// energy, pitch and ten reflection coefficients read from the ROM,
// interpolated over eight periods, exciting a ten-stage integer lattice
// filter with a chirp (voiced) or noise (unvoiced). Not modelled: the
// analogue output stage (the output stage elsewhere models it).
#pragma once

#include "emu/speech_rom.h"

#include <array>
#include <cstdint>

class SpeechChip {
  public:
    // Commands, CTL & 0xE (bit 0 is ignored).
    enum Command : uint8_t {
        kReset = 0,
        kLoadAddress = 2,
        kOutput = 4,
        kSpeakSlow = 6,
        kReadBit = 8,
        kSpeak = 10,
        kReadBranch = 12,
        kTestTalk = 14,
    };

    SpeechRom* rom = nullptr;

    // Settings, written by the host.
    bool pitchExtraSample = true; // pitch period lasts pitch + 1 samples
    bool forceSlow = false;       // SPEAK runs with SPEAK SLOW timing
    static constexpr int32_t kEnergyOffsetLimit = 14;
    int32_t energyOffset = 0; // added to each frame's energy code, within the limit

    // Power-up garbage (kept by reset).
    bool garbagePending = false;
    int32_t garbageCountdown = 0;
    uint32_t garbageSeed = 1;

    // Command interface.
    bool speakPending = false;
    bool speakEnable = false;
    bool talking = false;
    bool pdc = false;
    uint8_t ctl = 0;
    uint8_t busMode = 0; // kept by reset
    bool addressNibblePending = false;
    bool dummyReadPending = false;
    uint8_t readBitRegister = 0;
    uint32_t speakCommands = 0; // SPEAK and SPEAK SLOW accepted, for observers

    // Frame codes and parameters.
    bool previousSilent = true;
    bool previousUnvoiced = true;
    uint8_t energyIndex = 0;
    uint8_t pitchIndex = 0;
    std::array<uint8_t, 10> kIndex{};
    int16_t energy = 0;
    int16_t pitch = 0;
    std::array<int16_t, 10> k{};
    int16_t latchedEnergy = 0;

    // Frame timing.
    uint8_t subcycle = 0;
    uint8_t subcycleReset = 1;
    uint8_t paramCounter = 0;
    uint8_t interpPeriod = 0;
    bool inhibit = true;
    bool unvoiced = false;
    bool zeroParams = false;
    bool holdPitchCounter = false;
    uint16_t pitchCounter = 0;

    // Lattice filter and excitation.
    std::array<int32_t, 10> x{};
    uint16_t noise = 0x1FFF;
    int16_t excitation = 0; // kept by reset

    void setCtl(uint8_t nibble) { ctl = nibble & 0xF; }
    // PDC acts on its falling edge; the microcontroller rewrites it with
    // every R write, so an unchanged level returns at once.
    void setPdc(bool level) {
        if (level != pdc) {
            pdcChanged(level);
        }
    }
    // Whether PDC going to `level` can change what the chip says from here
    // on: only a falling edge that takes an address nibble or runs a
    // command can, and of the commands not those that only set the bus
    // mode or wait for the address.
    bool pdcReachesSynthesis(bool level) const {
        if (level || !pdc || busMode != 0) {
            return false;
        }
        if (garbagePending || garbageCountdown != 0 || addressNibblePending) {
            return true;
        }
        const unsigned command = ctl & 0xE;
        return command != kTestTalk && command != kOutput && command != kLoadAddress;
    }
    uint8_t readCtl() const {
        switch (busMode) {
        case 1:
            return (talking || speakPending) ? 1 : 0;
        case 3:
            return readBitRegister;
        default:
            return ctl;
        }
    }
    void reset();
    void armGarbage(uint32_t seed);
    // What nextSample gives while the chip is not talking.
    static constexpr int16_t kIdleSample = -1;
    int16_t nextSample();
    // The chip gives kIdleSample, and changes nothing but its frame timing,
    // until a command comes on PDC.
    bool resting() const {
        return !talking && !speakEnable && !speakPending && garbageCountdown == 0;
    }
    // `count` samples of a resting chip, as nextSample makes them.
    void restingSamples(uint32_t count);
    void pdcChanged(bool level);

    // The chip's constant tables.
    static const std::array<int16_t, 16> kEnergyTable;
    static const std::array<int16_t, 32> kPitchTable;
    static const std::array<std::array<int16_t, 32>, 10> kCoefficientTable;
    static const std::array<uint8_t, 10> kCoefficientBits;
    // Voiced excitation by pitchCounter (entries 21-50 are 0; past 50, 0).
    static const std::array<int8_t, 51> kChirp;
    // The noise register after the twenty clocks of one sample.
    static uint16_t noiseAfterSample(uint16_t noise);

    // The filter's fixed-point product and the 8-bit output, as the chip
    // forms them.
    static int32_t mul(int32_t a, int32_t b);
    static int16_t outputValue(int32_t filterResult);

  private:
    bool readRomBit();
    unsigned readRomBits(int count);
    void sendNibble(uint8_t value);
    void romBranch();
    void dummyRead();
    void runCommand();
    void speak(uint8_t resetValue);
    void startGarbage();
    void readFrame();
    [[gnu::always_inline]] void updateParameter(unsigned step);
    // The chip's timing: a sample moves the subcycle on; a parameter's slot
    // ends when it reaches kSlotEnd (the last parameter's, kLastSlotEnd),
    // and the frame boundary ends the last interpolation period's last slot.
    static constexpr uint32_t kSlotEnd = 3;
    static constexpr uint32_t kLastSlotEnd = 2;
    static constexpr uint32_t kLastParameter = 12;
    static constexpr uint32_t kLastPeriod = 7;
    void advanceTiming(bool talkingForm);
    void frameBoundary(bool talkingForm);
    [[gnu::always_inline]] int32_t filter();
};
