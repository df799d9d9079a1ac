/*
 * Plays speech by strobing commands into the chip, which reads from the driver's own ROM. An
 * address is loaded first, then speech is started, and samples are pulled one by one until talking
 * stops.
 */
#include "lpc/speech_driver.h"

SpeechDriver::SpeechDriver(const std::vector<unsigned char>& image) {
    rom.load(image);
    chip.rom = &rom;
}

void SpeechDriver::strobe(uint8_t ctl) {
    chip.setCtl(ctl);
    chip.setPdc(true);
    chip.setPdc(false);
}

void SpeechDriver::loadAddress(uint32_t address) {
    strobe(SpeechChip::kReadBit);
    for (int i = 0; i < 5; ++i) {
        strobe(SpeechChip::kLoadAddress);
        // Lowest nibble first: 0x12345 goes out as 5, 4, 3, 2, 1.
        strobe(static_cast<uint8_t>((address >> (4 * i)) & 0xF));
    }
}

namespace {

std::vector<int16_t> playUntilSilent(SpeechDriver& d, int limit) {
    std::vector<int16_t> samples;
    bool started = false;
    // Samples before talking starts are dropped but count towards the limit, so a word that never
    // starts gives an empty result.
    for (int i = 0; i < limit; ++i) {
        const int16_t sample = d.chip.nextSample();
        if (d.chip.talking) {
            started = true;
            samples.push_back(sample);
            d.lastEnergy = d.chip.energyIndex;
        } else if (started) {
            break;
        }
    }
    return samples;
}

} // namespace

std::vector<int16_t> SpeechDriver::speakFrom(uint32_t address, int limit) {
    loadAddress(address);
    strobe(SpeechChip::kSpeak);
    return playUntilSilent(*this, limit);
}

std::vector<int16_t> SpeechDriver::speakWord(uint32_t tableEntry, int limit) {
    loadAddress(tableEntry);
    strobe(SpeechChip::kReadBranch);
    strobe(SpeechChip::kSpeak);
    return playUntilSilent(*this, limit);
}
