// The sentences that are made of pieces: the keys a balloon names for a
// user in another program, the durations and offsets the report says.
#include "host/messages.h"

#include "platform/text.h"

#include <gtest/gtest.h>

namespace {

// Brings a message back to UTF-8 so that it can be compared with the plain char literals in the
// tables below.
std::string text(const std::u16string& value) {
    return utf8FromUtf16(value);
}

} // namespace

// Only the key names change. The second row has a sentence after them, which must survive in
// place, and the last row names no key, so both forms must return it untouched.
TEST(Messages, ABalloonNamesTheKeysThatWorkFromAnotherProgram) {
    const struct {
        const char* status;
        const char* withHotkeys;
        const char* withTrayMenu;
    } cases[] = {
        {"Alarm 1 is ringing. Alt+O stops it, Alt+D snoozes.",
         "Alarm 1 is ringing. Ctrl+Alt+Shift+O stops it, Ctrl+Alt+Shift+D snoozes.",
         "Alarm 1 is ringing. To stop it or snooze, choose Stop Alarm or Snooze in the Quillomat "
         "tray icon's menu."},
        {"Alarm 2 was due at 7:00 AM while the computer was asleep; it is ringing now. Alt+O "
         "stops it, Alt+D snoozes. There is no sound device, so it cannot be heard.",
         "Alarm 2 was due at 7:00 AM while the computer was asleep; it is ringing now. "
         "Ctrl+Alt+Shift+O stops it, Ctrl+Alt+Shift+D snoozes. There is no sound device, so it "
         "cannot be heard.",
         "Alarm 2 was due at 7:00 AM while the computer was asleep; it is ringing now. To stop it "
         "or snooze, choose Stop Alarm or Snooze in the Quillomat tray icon's menu. There is no "
         "sound device, so it cannot be heard."},
        {"Alarm 1 snoozed. Alt+O cancels it.", "Alarm 1 snoozed. Ctrl+Alt+Shift+O cancels it.",
         "Alarm 1 snoozed. To cancel it, choose Stop Alarm in the Quillomat tray icon's menu."},
        {"Alarm 2 stopped. It rings again tomorrow at 7:00 AM.",
         "Alarm 2 stopped. It rings again tomorrow at 7:00 AM.",
         "Alarm 2 stopped. It rings again tomorrow at 7:00 AM."},
    };
    // Each status is put through both forms, so a row also shows that the two wordings agree on
    // everything but how to act.
    for (const auto& c : cases) {
        const std::u16string status = utf16FromUtf8(c.status);
        EXPECT_EQ(text(Messages::toldAway(status, Messages::AwayKeys::Hotkeys)), c.withHotkeys);
        EXPECT_EQ(text(Messages::toldAway(status, Messages::AwayKeys::TrayMenu)), c.withTrayMenu);
    }
}

// Durations round to the nearest minute: 29999 ms is still under one, 30000 ms counts as 1, and 8
// h 11 min 58 s becomes 8 hours 12 minutes. A part that is zero is left out, so 3600000 ms is just
// "1 hour".
TEST(Messages, DurationsAndOffsetsAreSaidInWholeMinutes) {
    const struct {
        int64_t ms;
        const char* said;
    } durations[] = {
        {29999, "in less than a minute"},
        {30000, "in 1 minute"},
        {(8 * 60 + 11) * 60000 + 58000, "in 8 hours 12 minutes"},
        {(8 * 60 + 12) * 60000 + 29999, "in 8 hours 12 minutes"},
        {3600000, "in 1 hour"},
        {(23 * 60 + 1) * 60000, "in 23 hours 1 minute"},
    };
    for (const auto& d : durations) {
        EXPECT_EQ(text(Messages::inDuration(d.ms)), d.said) << d.ms;
    }
    // Offsets are in seconds, and the sign picks the word: -3660 is 61 minutes behind. Unlike the
    // 30000 ms above, 30 seconds is not rounded up to a minute here.
    const struct {
        int64_t seconds;
        const char* said;
    } offsets[] = {
        {300, "The clock keeps its own time, 5 minutes ahead of the PC."},
        {-3660, "The clock keeps its own time, 1 hour 1 minute behind the PC."},
        {30, "The clock keeps its own time, within a minute of the PC's."},
        {2 * 86400 + 120, "The clock keeps its own time, 2 days 2 minutes ahead of the PC."},
        {86400, "The clock keeps its own time, 1 day ahead of the PC."},
    };
    for (const auto& o : offsets) {
        EXPECT_EQ(text(Messages::ownTimeOffset(o.seconds)), o.said) << o.seconds;
    }
}

TEST(Messages, ALongTextIsCutToTheBalloonAfterAWholeSentence) {
    const std::u16string report = u"The display shows 7:00, AL1. Alarm 1 is ringing. Alt+O stops "
                                  u"it, Alt+D snoozes. Sound on, volume 80 percent.";
    // The report has 108 characters, so a limit of 255 must leave it alone, with no pointer added.
    EXPECT_EQ(Messages::fittedToBalloon(report, 255), report);
    // The pointer to the status field counts towards the limit. Three sentences take 79 characters
    // and would fit alone, but the pointer and its space add 34, making 113; two sentences give 48
    // + 34 = 82.
    const std::u16string cut = Messages::fittedToBalloon(report, 90);
    EXPECT_EQ(text(cut), "The display shows 7:00, AL1. Alarm 1 is ringing. More in Quillomat's "
                         "status field.");
    EXPECT_LE(cut.size(), 90u);
    // No sentence end fits: the text as far as it goes.
    EXPECT_EQ(Messages::fittedToBalloon(report, 20).size(), 20u);
}
