/*
 * Packs speech frames field by field into a ROM image, each call continuing at the bit where the
 * last one ended.
 */
#include "support/speech_fixture.h"

void SpeechBits::put(unsigned value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
        if ((value >> i) & 1) {
            // Bits are only ever set, never cleared. Writing 10 in four bits at bit 128 sets bits
            // 128 and 130, so byte 16 becomes 0x05.
            bytes[(bit / 8) % bytes.size()] |= static_cast<unsigned char>(1u << (bit % 8));
        }
        ++bit;
    }
}

void SpeechBits::repeatFrame(unsigned energy, unsigned pitch) {
    put(energy, 4);
    put(1, 1);
    put(pitch, 5);
}

void SpeechBits::unvoicedFrame(unsigned energy, const unsigned (&k)[4]) {
    put(energy, 4);
    put(0, 1);
    put(0, 5);
    for (int i = 0; i < 4; ++i) {
        put(k[i], SpeechChip::kCoefficientBits[i]);
    }
}

void SpeechBits::voicedFrame(unsigned energy, unsigned pitch, const unsigned (&k)[10]) {
    put(energy, 4);
    put(0, 1);
    put(pitch, 5);
    for (int i = 0; i < 10; ++i) {
        put(k[i], SpeechChip::kCoefficientBits[i]);
    }
}
