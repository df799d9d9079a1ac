/*
 * Turns each display frame into characters and lamp states, and the settled result into one line
 * of text. onFrame does the filtering: a candidate reading must repeat before it becomes
 * stableDigits, and the lamps are then counted over recent frames held in a ring. Any change
 * restarts a countdown, and rebuildText runs when it ends, reading only the settled members.
 * Frames must arrive in order, one call each, since every threshold is counted in calls.
 */
#include "emu/display_reader.h"

namespace {

struct Glyph {
    uint8_t segments;
    char16_t character;
};

// Searched in order, first match wins; 0x27 is a seven with segment f.
constexpr Glyph kGlyphs[] = {
    {0x3F, u'0'}, {0x06, u'1'}, {0x5B, u'2'}, {0x4F, u'3'}, {0x66, u'4'}, {0x6D, u'5'},
    {0x7D, u'6'}, {0x07, u'7'}, {0x27, u'7'}, {0x7F, u'8'}, {0x6F, u'9'}, {0x00, u' '},
    {0x5C, u'o'}, {0x71, u'F'}, {0x77, u'A'}, {0x7C, u'b'}, {0x39, u'C'}, {0x5E, u'd'},
    {0x79, u'E'}, {0x40, u'-'}, {0x76, u'H'}, {0x38, u'L'}, {0x73, u'P'}, {0x50, u'r'},
    {0x54, u'n'}, {0x3E, u'U'}, {0x1C, u'u'}, {0x6E, u'y'}, {0x58, u'c'},
};

// The lamps share the digit words with the segments: bit 8 of every digit and bit 7 of the last
// one are lamps.
uint8_t lampBits(const VClock3::Display& frame) {
    uint8_t bits = 0;
    if ((frame.digits[1] | frame.digits[2]) & 0x100) {
        bits |= DisplayReader::kColon;
    }
    if (frame.digits[0] & 0x100) {
        bits |= DisplayReader::kPm;
    }
    if (frame.digits[3] & 0x100) {
        bits |= DisplayReader::kAl1;
    }
    if (frame.digits[3] & 0x80) {
        bits |= DisplayReader::kAl2;
    }
    return bits;
}

} // namespace

// Bits above 6 are masked off, so a lit lamp never alters the character. An unlisted pattern gives
// a question mark.
char16_t DisplayReader::glyph(uint16_t segments) {
    for (const Glyph& g : kGlyphs) {
        if (g.segments == (segments & 0x7F)) {
            return g.character;
        }
    }
    return u'?';
}

void DisplayReader::onFrame(const VClock3::Display& frame) {
    const uint64_t n = ++frameIndex;
    char16_t characters[4];
    bool blank = true;
    for (int d = 0; d < 4; ++d) {
        characters[d] = glyph(frame.digits[d]);
        if (frame.digits[d] & 0x7F) {
            blank = false;
        }
    }
    // The 64 slots exceed the 40-frame window, so no frame still counted is overwritten.
    lampRing[n % 64] = lampBits(frame);

    bool changed = false;
    if (!blank) {
        blankCount = 0;
        // Characters are compared, not segments, so both forms of seven match. Dark frames leave
        // the candidate and its count alone, so a blinking display still gathers its matches.
        if (candidate.size() == 4 && candidate.compare(0, 4, characters, 4) == 0) {
            ++sameCount;
            if (sameCount >= kStableFrames && stableDigits != candidate) {
                stableDigits = candidate;
                windowStart = n - 3;
                changed = true;
            }
        } else {
            candidate.assign(characters, 4);
            // Equality, not at-least, makes a long blank fire once.
            sameCount = 1;
        }
    } else if (++blankCount == kBlankFrames) {
        stableDigits.assign(4, u' ');
        windowStart = n;
        changed = true;
    }

    const uint8_t lampMasks[4] = {kColon, kPm, kAl1, kAl2};
    bool* lamps[4] = {&colon, &pm, &al1, &al2};
    // Frames count from 1. At frame 100 the floor is 61, giving 40 frames; digits accepted there
    // start the window at 97, leaving four.
    const uint64_t windowFloor = n >= kLampWindow ? n - (kLampWindow - 1) : 1;
    const uint64_t from = windowStart > windowFloor ? windowStart : windowFloor;
    for (int lamp = 0; lamp < 4; ++lamp) {
        int count = 0;
        for (uint64_t i = from; i <= n; ++i) {
            if (lampRing[i % 64] & lampMasks[lamp]) {
                ++count;
            }
        }
        const bool lit = count >= kLampMinimum;
        if (lit != *lamps[lamp]) {
            *lamps[lamp] = lit;
            changed = true;
        }
    }

    if (changed) {
        // Only the 18th unchanged frame in a row rebuilds; at zero the countdown rests until the
        // next change.
        settleCountdown = kSettleFrames;
    } else if (settleCountdown > 0 && --settleCountdown == 0) {
        rebuildText();
    }
}

DisplayReader::DisplayReader() {
    // Room for the longest text ("88:88 PM, AL1, AL2, BATTERY"), so that
    // rebuilding it on the sound thread never allocates.
    displayText.reserve(kLongestText);
}

void DisplayReader::rebuildText() {
    char16_t text[kLongestText];
    std::size_t length = 0;
    const auto append = [&text, &length](const char16_t* piece) {
        for (; *piece && length < kLongestText; ++piece) {
            text[length++] = *piece;
        }
    };
    const bool digitsShown = stableDigits.size() == 4 && stableDigits != u"    ";
    if (digitsShown) {
        // The colon takes a middle cell, so " 705" with it lit becomes " 7:05" and is trimmed to
        // "7:05".
        const char16_t digits[5] = {stableDigits[0], stableDigits[1], colon ? u':' : u' ',
                                    stableDigits[2], stableDigits[3]};
        std::size_t first = 0;
        std::size_t last = 4;
        while (first < 5 && digits[first] == u' ') {
            ++first;
        }
        while (last > first && digits[last] == u' ') {
            --last;
        }
        // Digits that spell "o FF" read as the word.
        if (last - first == 3 && digits[first] == u'o' && digits[first + 1] == u' ' &&
            digits[first + 2] == u'F' && digits[first + 3] == u'F') {
            append(u"OFF");
        } else {
            for (std::size_t i = first; i <= last; ++i) {
                text[length++] = digits[i];
            }
        }
        if (pm) {
            append(u" PM");
        }
    } else {
        append(u"Display blank");
    }
    if (al1) {
        append(u", AL1");
    }
    if (al2) {
        append(u", AL2");
    }
    // The lamp is told with anything but a bare "Display blank".
    if (batteryLamp && (digitsShown || al1 || al2)) {
        append(u", BATTERY");
    }
    // Comparing first keeps textChanges a count of real changes, even when a lamp flickered and
    // returned.
    if (displayText.compare(0, std::u16string::npos, text, length) != 0) {
        displayText.assign(text, length);
        ++textChanges;
    }
}
