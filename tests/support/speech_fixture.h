// Hand-made speech ROM images; the driver that talks to the speech chip
// the way the clock's firmware does is the LPC tools' (lpc/speech_driver.h).
#pragma once

#include "emu/speech_chip.h"
#include "lpc/speech_driver.h"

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
