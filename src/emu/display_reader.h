// Reads the clock's multiplexed LED display the way a person would and
// says it as one stable line of text, such as "7:05 PM, AL1".
//
// Frames arrive 30 times an emulated second. Four identical frames make
// new digits, 45 dark frames make a blank display, a lamp is lit when it
// showed in two of the last 40 frames since the digits settled (so a
// blinking colon reads as lit), and the text is rebuilt once nothing has
// changed for 18 frames.
#pragma once

#include "emu/machine.h"

#include <array>
#include <cstdint>
#include <string>

class DisplayReader {
  public:
    static constexpr int kStableFrames = 4;
    static constexpr int kBlankFrames = 45;
    static constexpr int kLampWindow = 40;
    static constexpr int kLampMinimum = 2;
    static constexpr int kSettleFrames = 18;
    static constexpr std::size_t kLongestText = 32;

    // Lamp bits of a frame.
    static constexpr uint8_t kColon = 1, kPm = 2, kAl1 = 4, kAl2 = 8;

    std::u16string candidate;
    int32_t sameCount = 0;
    int32_t blankCount = 0;
    std::u16string stableDigits;
    uint64_t windowStart = 0;
    uint64_t frameIndex = 0;
    std::array<uint8_t, 64> lampRing{};
    bool colon = false, pm = false, al1 = false, al2 = false;
    bool batteryLamp = false;
    int32_t settleCountdown = 0;
    std::u16string displayText;
    int32_t textChanges = 0;

    DisplayReader();

    void onFrame(const VClock3::Display& frame);
    // Makes the display text from what was read; allocates nothing.
    void rebuildText();

    // The character a segment pattern (a = bit 0 ... g = bit 6) shows.
    static char16_t glyph(uint16_t segments);
};
