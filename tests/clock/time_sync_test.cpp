/*
 * Checks how the clock and the PC's time are kept together: when drift is rewritten, when a change
 * made with the clock's own buttons is adopted as an offset, and how settings and the time fields
 * follow. Tick counts and PC times are passed in as plain numbers, so waits are tested to the
 * millisecond. TimeSyncState remembers touched buttons, the pause and what the fields last showed,
 * so the calls on one state build on each other.
 */
#include "clock/time_sync.h"

#include "settings/settings.h"

#include "support/calendar.h"

#include <gtest/gtest.h>

namespace {

// Hours 0 and 12 both print as 12, and minutes are padded to two digits.
TEST(TimeSync, FormatClockTime) {
    EXPECT_EQ(formatClockTime(0, 5), u"12:05 AM");
    EXPECT_EQ(formatClockTime(19, 5), u"7:05 PM");
    EXPECT_EQ(formatClockTime(12, 0), u"12:00 PM");
    EXPECT_EQ(formatClockTime(11, 59), u"11:59 AM");
}

TEST(TimeSync, DriftOverASecondIsRewritten) {
    const int64_t pcNow = at(2026, 12, 16, 8, 0, 10, 0);
    const struct {
        // Positive means the clock is slow, negative that it is fast. Exactly 1000 ms is still
        // tolerated; 1200 ms is not.
        int64_t behindMs;
        ResyncResult result;
    } cases[] = {{0, ResyncResult::None},
                 {1000, ResyncResult::None},
                 {1200, ResyncResult::Rewritten},
                 {-5000, ResyncResult::Rewritten}};
    for (const auto& c : cases) {
        TimeSyncState state;
        Settings settings;
        ClockRam ram{};
        writeClockTime(ram, pcNow - c.behindMs);
        EXPECT_EQ(resyncOrAdopt(state, settings, ram, 0, 100000, pcNow), c.result) << c.behindMs;
        int64_t read = 0;
        ASSERT_TRUE(readClockTime(ram, pcNow, read));
        if (c.result == ResyncResult::Rewritten) {
            // pcNow falls on a whole second, so the sixtieths lose nothing and the value read back
            // can be compared exactly.
            EXPECT_EQ(read, pcNow);
        }
    }
    // A wiped clock is rewritten; nothing happens while a button is down or
    // the sync is paused.
    TimeSyncState state;
    Settings settings;
    ClockRam wiped{};
    // The fourth argument is a mask of the buttons held down, here bit 0.
    EXPECT_EQ(resyncOrAdopt(state, settings, wiped, 1u << 0, 100000, pcNow), ResyncResult::None);
    state.syncPaused = true;
    EXPECT_EQ(resyncOrAdopt(state, settings, wiped, 0, 100000, pcNow), ResyncResult::None);
    state.syncPaused = false;
    EXPECT_EQ(resyncOrAdopt(state, settings, wiped, 0, 100000, pcNow), ResyncResult::Rewritten);
}

TEST(TimeSync, ClockButtonsAreAdoptedTwoAndAHalfSecondsAfterTheyAreLetGo) {
    const int64_t pcNow = at(2026, 12, 16, 8, 0, 10, 400);
    TimeSyncState state;
    Settings settings;
    ClockRam ram{};
    writeClockTime(ram, pcNow);
    // Set Time held: nothing read, the wait starts.
    EXPECT_EQ(resyncOrAdopt(state, settings, ram, buttonBit(ClockButton::SetTime), 10000, pcNow),
              ResyncResult::None);
    EXPECT_TRUE(state.buttonsTouched);
    // The tick of the call plus the wait: 10000 + 2500.
    EXPECT_EQ(state.resyncNotBefore, 12500u);
    writeClockTime(ram, pcNow + 3600 * 1000 + 500); // the user moved it an hour on
    EXPECT_EQ(resyncOrAdopt(state, settings, ram, 0, 12499, pcNow), ResyncResult::None);
    EXPECT_EQ(resyncOrAdopt(state, settings, ram, 0, 12500, pcNow), ResyncResult::Adopted);
    // The clock was moved 3,600,500 ms, but the offset is kept in whole seconds, so the half
    // second drops out.
    EXPECT_EQ(settings.offset_seconds, 3600);
    // Adopting an offset also ends following the PC, or the user's change would not last.
    EXPECT_FALSE(settings.follow_pc_clock);
    EXPECT_FALSE(state.buttonsTouched);

    // Within a whole second of the expected time: nothing adopted.
    TimeSyncState near;
    Settings following;
    // 1500 ms ahead of 10.4 s is 11.9 s: only one whole second apart, too little to count as a
    // change by the user.
    writeClockTime(ram, pcNow + 1500);
    resyncOrAdopt(near, following, ram, buttonBit(ClockButton::SetCalendar), 0, pcNow);
    EXPECT_EQ(resyncOrAdopt(near, following, ram, 0, 2500, pcNow), ResyncResult::None);
    EXPECT_TRUE(following.follow_pc_clock);
    EXPECT_EQ(following.offset_seconds, 0);
}

TEST(TimeSync, SettingsFollowTheClocksOwnButtons) {
    ClockRam ram{};
    writeClockAlarm(ram, 1, AlarmSetting{19, 45, true});
    writeClockAlarm(ram, 2, AlarmSetting{6, 5, false});
    ram[0x0E] = 2;
    ram[0x0F] = 7; // read masked with 3
    // The sounding cell, which is read as it is, without a mask.
    ram[0x7F] = 9;
    const ClockReadout readout = readClockSettings(ram);
    EXPECT_EQ(readout.alarm1.hour, 19);
    EXPECT_EQ(readout.alarm1.minute, 45);
    EXPECT_TRUE(readout.alarm1.on);
    EXPECT_EQ(readout.alarm2.hour, 6);
    EXPECT_EQ(readout.announce, 3);
    EXPECT_EQ(readout.sounding, 9);

    Settings settings;
    // With both flags false nothing is copied, although the readout differs from the default
    // settings.
    FollowResult paused = followClockSettings(readout, settings, false, false);
    EXPECT_FALSE(paused.alarm1Changed || paused.alarm2Changed || paused.chimesChanged);
    EXPECT_FALSE(settings.alarm1_on);
    FollowResult result = followClockSettings(readout, settings, true, true);
    EXPECT_TRUE(result.alarm1Changed);
    // Alarm 2 is off, but its time of 6:05 is new, and that alone counts as a change.
    EXPECT_TRUE(result.alarm2Changed);
    EXPECT_TRUE(result.chimesChanged);
    EXPECT_EQ(settings.alarm1_hour, 19);
    EXPECT_TRUE(settings.alarm1_on);
    EXPECT_EQ(settings.chime, 2);
    EXPECT_EQ(settings.announce, 3);
    // The firmware turns alarm 1 off: the next tick follows.
    ram[0x0A] &= static_cast<unsigned char>(~kAlarm1OnBit);
    result = followClockSettings(readClockSettings(ram), settings, true, true);
    // Only the on bit differs from the last readout, so alarm 1 alone is reported.
    EXPECT_TRUE(result.alarm1Changed);
    EXPECT_FALSE(result.alarm2Changed);
    EXPECT_FALSE(settings.alarm1_on);
}

// TimeChoice holds list positions: hour, minute, AM or PM, month and day. Hour, month and day
// count from 0, so {6, 5, 1, 2, 2} is 7:05 PM on 3 March.
TEST(TimeSync, SetTimeAndDate) {
    const int64_t pcNow = at(2026, 3, 2, 10, 0, 0, 0);
    // 7:05 PM on 3 March.
    SetTimeResult set = chooseTimeAndDate(TimeChoice{6, 5, 1, 2, 2}, pcNow, pcNow);
    ASSERT_TRUE(set.ok);
    EXPECT_EQ(set.targetMs, at(2026, 3, 3, 19, 5, 0, 0));
    // From 10:00 on 2 March to 19:05 on 3 March is 33 hours and 5 minutes, an offset of 119,100 s.
    EXPECT_EQ(set.offsetSeconds, (set.targetMs - pcNow) / 1000);
    EXPECT_EQ(set.message, u"Clock set to 7:05 PM, March 3. It keeps running from there. "
                           u"Check Follow PC clock to return to PC time.");
    // 31 April does not exist.
    set = chooseTimeAndDate(TimeChoice{6, 5, 1, 3, 30}, pcNow, pcNow);
    EXPECT_FALSE(set.ok);
    EXPECT_EQ(set.message, u"April does not have 31 days. Choose another day.");
    // 29 February in 2025 is 29 February 2024.
    const int64_t in2025 = at(2025, 6, 1, 12, 0, 0, 0);
    set = chooseTimeAndDate(TimeChoice{11, 0, 1, 1, 28}, in2025, in2025);
    ASSERT_TRUE(set.ok);
    // Position 11 with PM is noon, not midnight. 2025 has no 29 February, so the target falls in
    // the leap year before it.
    EXPECT_EQ(set.targetMs, at(2024, 2, 29, 12, 0, 0, 0));
    // The PC's own minute, 30.25 s into it: the offset is -30.
    const int64_t into = at(2026, 3, 2, 10, 0, 30, 250);
    set = chooseTimeAndDate(TimeChoice{9, 0, 0, 2, 1}, into, into);
    ASSERT_TRUE(set.ok);
    // The chosen minute starts at second 0, so the target is 30.25 s in the past, and the quarter
    // second is dropped.
    EXPECT_EQ(set.offsetSeconds, -30);
}

TEST(TimeSync, TimeFieldsFollowTheClockUnlessEdited) {
    TimeSyncState state;
    TimeFields fields{};
    const int64_t t = at(2026, 12, 16, 19, 5, 20, 0);
    ASSERT_TRUE(timeFieldsToShow(state, t, false, false, fields));
    // Positions again: 6 stands for 7 o'clock, 11 for December and 15 for the 16th.
    EXPECT_EQ(fields.hourIndex, 6);
    EXPECT_EQ(fields.minute, 5);
    EXPECT_EQ(fields.pm, 1);
    EXPECT_EQ(fields.monthIndex, 11);
    EXPECT_EQ(fields.dayIndex, 15);
    EXPECT_FALSE(timeFieldsToShow(state, t + 10000, false, false, fields)); // same minute
    const int64_t next = at(2026, 12, 16, 19, 6, 0, 0);
    EXPECT_FALSE(timeFieldsToShow(state, next, false, true, fields)); // the user is in a field
    // An edit blocks the update even after the user has left the field, so a choice not yet set
    // isn't overwritten.
    state.fieldsEdited = true;
    EXPECT_FALSE(timeFieldsToShow(state, next, false, false, fields));
    EXPECT_TRUE(timeFieldsToShow(state, next, true, false, fields)); // forced
    // A forced update discards the edit, and later minutes can show again.
    EXPECT_FALSE(state.fieldsEdited);
    // The minute just shown is remembered, which is how a second call within it is recognised.
    EXPECT_EQ(state.lastMinuteShown, 6);
}

} // namespace
