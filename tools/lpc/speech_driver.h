// A driver that talks to the speech chip the way the clock's firmware
// does, through CTL and PDC: for the encoder, which hears each word as the
// chip says it, and for the tests and benchmarks.
#pragma once

#include "emu/speech_chip.h"
#include "emu/speech_rom.h"

#include <cstdint>
#include <vector>

struct SpeechDriver {
    SpeechRom rom;
    SpeechChip chip;

    explicit SpeechDriver(const std::vector<unsigned char>& image = std::vector<unsigned char>(4096,
                                                                                               0));
    // One command or nibble: CTL, then a PDC pulse (rise and fall).
    void strobe(uint8_t ctl);
    // Loads a 20-bit speech address as the firmware does: one READ BIT so
    // the ROM has been read, then five LOAD ADDRESS nibbles.
    void loadAddress(uint32_t address);
    // Speaks what starts at the address and returns the samples from the
    // frame boundary where talking starts to the one where it stops, at
    // most limit samples.
    std::vector<int16_t> speakFrom(uint32_t address, int limit = 80000);
    // Speaks the word whose table entry is at the address: LOAD ADDRESS of
    // the entry, READ AND BRANCH, SPEAK, as the clock's firmware does.
    std::vector<int16_t> speakWord(uint32_t tableEntry, int limit = 80000);
    // Energy code of the last frame read before the chip fell silent.
    uint8_t lastEnergy = 0;
    // The ROM's read position in bits.
    uint32_t bitPosition() const { return rom.address * 8 + rom.bitCount; }
};
