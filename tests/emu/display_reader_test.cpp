/*
 * Checks how DisplayReader turns a stream of display frames into one line of text. The tests build
 * frames from characters and lamp flags, feed them in runs of chosen length and read the text
 * back. Time is counted in frames: digits must hold still, lamps are judged over a window, and the
 * text follows after a quiet spell. A reader remembers earlier frames, so the order and length of
 * the runs matter.
 */
#include "emu/display_reader.h"
#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Segment patterns of the characters used below.
uint16_t segments(char c) {
    switch (c) {
    case ' ':
        return 0x00;
    case '0':
        return 0x3F;
    case '1':
        return 0x06;
    case '2':
        return 0x5B;
    case '3':
        return 0x4F;
    case '5':
        return 0x6D;
    case '7':
        return 0x07;
    case 'o':
        return 0x5C;
    case 'F':
        return 0x71;
    case '?':
        return 0x67; // a nine without segment d
    default:
        // Of the characters used here only '8' lands on this case; a new character without a case
        // of its own would silently show as an 8.
        return 0x7F;
    }
}

struct Lamps {
    bool colon = false, pm = false, al1 = false, al2 = false;
};

// The segment patterns fill only the low seven bits, which leaves 0x80 and 0x100 free for lamps.
// With " 705" and the colon lit, digits[1] becomes 0x07 | 0x100 = 0x107. The string must hold at
// least four characters.
VClock3::Display frame(const char* digits, Lamps lamps = {}) {
    VClock3::Display f;
    for (int d = 0; d < 4; ++d) {
        f.digits[d] = segments(digits[d]);
    }
    if (lamps.pm)
        f.digits[0] |= 0x100;
    if (lamps.colon)
        f.digits[1] |= 0x100;
    if (lamps.al1)
        f.digits[3] |= 0x100;
    if (lamps.al2)
        f.digits[3] |= 0x80;
    return f;
}

void feed(DisplayReader& reader, const VClock3::Display& f, int count) {
    for (int i = 0; i < count; ++i) {
        reader.onFrame(f);
    }
}

std::string text(const DisplayReader& reader) {
    return std::string(reader.displayText.begin(), reader.displayText.end());
}

TEST(DisplayReader, Readings) {
    const struct {
        const char* digits;
        Lamps lamps;
        const char* reading;
    } cases[] = {
        {" 705", {true, true, false, false}, "7:05 PM"},
        {" 705", {false, true, false, false}, "7 05 PM"},
        {" oFF", {}, "OFF"},
        {" oFF", {true, false, false, false}, "o:FF"},
        {"1230", {true, false, true, true}, "12:30, AL1, AL2"},
        {"1?30", {}, "1? 30"},
    };
    for (const auto& c : cases) {
        DisplayReader reader;
        feed(reader, frame(c.digits, c.lamps), 60);
        EXPECT_EQ(text(reader), c.reading) << c.digits;
        // A single change shows that digits and lamps entered the text together, with no
        // half-finished reading before it.
        EXPECT_EQ(reader.textChanges, 1) << c.digits;
    }
}

TEST(DisplayReader, TextFollowsEighteenQuietFramesAfterFourStableOnes) {
    DisplayReader reader;
    // Accepted at frame 4, rebuilt 18 frames later.
    feed(reader, frame(" 705"), 21);
    EXPECT_EQ(text(reader), "");
    feed(reader, frame(" 705"), 1);
    EXPECT_EQ(text(reader), "7 05");
}

TEST(DisplayReader, BlankDisplayAndBattery) {
    DisplayReader reader;
    // A blank display needs 45 dark frames and then 18 more, so 62 frames are one short of the
    // earliest reading at 63.
    feed(reader, frame("    "), 44 + 18);
    EXPECT_EQ(text(reader), "");
    feed(reader, frame("    "), 1);  // 45th dark frame accepted...
    feed(reader, frame("    "), 18); // ...and read after 18 more
    EXPECT_EQ(text(reader), "Display blank");
    // With no lamp lit in the frames, the battery lamp adds nothing to a blank display; once AL1
    // is lit below, BATTERY does appear.
    reader.batteryLamp = true;
    reader.rebuildText();
    EXPECT_EQ(text(reader), "Display blank");
    feed(reader, frame("    ", {false, false, true, false}), 60);
    EXPECT_EQ(text(reader), "Display blank, AL1, BATTERY");
    reader.batteryLamp = false;
    reader.rebuildText();
    EXPECT_EQ(text(reader), "Display blank, AL1");

    DisplayReader lit;
    feed(lit, frame(" 705", {true, true, false, false}), 60);
    lit.batteryLamp = true;
    lit.rebuildText(); // at once, without waiting for frames
    EXPECT_EQ(text(lit), "7:05 PM, BATTERY");
}

TEST(DisplayReader, StabilityRules) {
    // Alternating digits never settle: the text keeps its value.
    DisplayReader reader;
    feed(reader, frame("1230"), 60);
    // No two neighbouring frames are equal, so a run of four never forms.
    for (int i = 0; i < 100; ++i) {
        reader.onFrame(frame(i % 2 ? "1231" : "1232"));
    }
    EXPECT_EQ(text(reader), "12 30");

    // Three identical frames then a different one change nothing.
    feed(reader, frame("1111"), 3);
    feed(reader, frame("1230"), 60);
    EXPECT_EQ(reader.stableDigits, u"1230");
    EXPECT_EQ(reader.textChanges, 1);

    // 44 dark frames and back: never blank.
    feed(reader, frame("    "), 44);
    feed(reader, frame("1230"), 60);
    EXPECT_EQ(text(reader), "12 30");
    EXPECT_EQ(reader.textChanges, 1);
}

TEST(DisplayReader, ALampNeedsTwoFramesOfForty) {
    DisplayReader reader;
    feed(reader, frame("1230"), 10);
    // A single lit frame, still inside the window of forty when the text is checked at frame 41.
    reader.onFrame(frame("1230", {true, false, false, false}));
    feed(reader, frame("1230"), 30);
    EXPECT_EQ(text(reader), "12 30");

    reader = DisplayReader();
    feed(reader, frame("1230"), 10);
    reader.onFrame(frame("1230", {true, false, false, false})); // frame 11
    feed(reader, frame("1230"), 8);
    reader.onFrame(frame("1230", {true, false, false, false})); // frame 20
    feed(reader, frame("1230"), 20);
    EXPECT_EQ(text(reader), "12:30"); // lit from frame 20, read at 38
    feed(reader, frame("1230"), 30);
    EXPECT_EQ(text(reader), "12 30"); // frame 11 left the window at 51
    // A blinking colon (every other second) reads as steadily lit.
    for (int i = 0; i < 300; ++i) {
        reader.onFrame(frame("1230", {(i / 15) % 2 == 0, false, false, false}));
    }
    EXPECT_EQ(text(reader), "12:30");
    // The changes are "12:30", "12 30" and "12:30". The lamp change at frame 20 restarted the
    // quiet spell, so no text was made at frame 22 (4 + 18); that would have been a fourth.
    EXPECT_EQ(reader.textChanges, 3);
}

} // namespace

TEST(DisplayReader, TheTextIsMadeWithoutAllocating) {
    DisplayReader reader;
    feed(reader, frame("1205", {true, true, true, true}), 60);
    reader.batteryLamp = true;
    AllocationCounter counter;
    reader.rebuildText();
    feed(reader, frame("8888", {true, true, true, true}), 60);
    // The count is compared before text() runs, because text() builds a std::string that may
    // allocate.
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(text(reader), "88:88 PM, AL1, AL2, BATTERY");
}
