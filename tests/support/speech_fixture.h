// Hand-made speech ROM images and a driver that talks to the speech chip
// the way the clock's firmware does, through CTL and PDC.
#pragma once

#include "emu/speech_chip.h"

#include <cstdint>
#include <vector>

// Writes frame fields most significant bit first into bytes that the ROM
// delivers least significant bit first.
struct SpeechBits {
    std::vector<unsigned char> bytes = std::vector<unsigned char>(4096, 0);
    std::size_t bit = 0;

    void put(unsigned value, int bits);
    void silentFrame() { put(0, 4); }
    void stopFrame() { put(15, 4); }
    void repeatFrame(unsigned energy, unsigned pitch);
    void unvoicedFrame(unsigned energy, const unsigned (&k)[4]);
    void voicedFrame(unsigned energy, unsigned pitch, const unsigned (&k)[10]);
};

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
    // The ROM's read position in bits.
    uint32_t bitPosition() const { return rom.address * 8 + rom.bitCount; }
};
