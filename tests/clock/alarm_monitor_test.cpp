/*
 * Steps the alarm monitor by hand with an alarm number and a time in milliseconds, and checks the
 * message each step gives back. The time is an argument, so an hour of ringing passes without
 * waiting. One AlarmMonitorState runs through a whole test: what a step says depends on earlier
 * steps and on the buttons noted between them, so the calls cannot be reordered.
 */
#include "clock/alarm_monitor.h"
#include "platform/text.h"

#include <gtest/gtest.h>

namespace {

// Narrows each UTF-16 unit to a char, which is right only for ASCII messages such as these.
std::string text(const std::u16string& message) {
    return std::string(message.begin(), message.end());
}

// The low four bits count, so 16 rings nothing. Bit 3 means alarm 1 even with the lower bits set,
// as in 15; without it, 1 and 7 mean alarm 2.
TEST(AlarmMonitor, RingingCell) {
    EXPECT_EQ(ringingAlarm(0), 0);
    EXPECT_EQ(ringingAlarm(16), 0);
    EXPECT_EQ(ringingAlarm(8), 1);
    EXPECT_EQ(ringingAlarm(15), 1);
    EXPECT_EQ(ringingAlarm(1), 2);
    EXPECT_EQ(ringingAlarm(7), 2);
}

TEST(AlarmMonitor, Transitions) {
    AlarmMonitorState state;
    uint64_t now = 100000;
    EXPECT_EQ(text(alarmMonitorStep(state, 1, now, false)),
              "Alarm 1 is ringing. Alt+O stops it, Alt+D snoozes.");
    EXPECT_EQ(alarmMonitorStep(state, 1, now + 200, false), u""); // once, not every tick
    // Alarm 2 takes over.
    EXPECT_EQ(text(alarmMonitorStep(state, 2, now + 400, false)),
              "Alarm 2 has taken over from alarm 1. Alt+O stops it, Alt+D snoozes.");
    // Snooze pressed: snoozed, then ringing again.
    noteAlarmButtons(state, buttonBit(ClockButton::SnoozeDate), now + 600);
    EXPECT_EQ(text(alarmMonitorStep(state, 0, now + 800, false)),
              "Alarm 2 snoozed. Alt+O cancels it.");
    EXPECT_EQ(state.snoozedAlarm, 2);
    EXPECT_EQ(text(alarmMonitorStep(state, 2, now + 600000, false)),
              "Alarm 2 is ringing again. Alt+O stops it, Alt+D snoozes.");
    EXPECT_EQ(state.snoozedAlarm, 0);
    // An On/Off press: stopped.
    noteAlarmButtons(state, buttonBit(ClockButton::Alarm2OnOff), now + 601000);
    EXPECT_EQ(text(alarmMonitorStep(state, 0, now + 602000, false)), "Alarm 2 stopped.");
    // Left for its hour: gave up; with the sync paused (Experiments): stopped.
    EXPECT_EQ(alarmMonitorStep(state, 1, now + 700000, false).empty(), false);
    // 3600000 ms of ringing with no button noted is the hour. The same span below, with the last
    // argument true, reads as stopped.
    EXPECT_EQ(text(alarmMonitorStep(state, 0, now + 4300000, false)),
              "Alarm 1 gave up after ringing for an hour.");
    alarmMonitorStep(state, 1, now + 4400000, false);
    EXPECT_EQ(text(alarmMonitorStep(state, 0, now + 8000000, true)), "Alarm 1 stopped.");
}

TEST(AlarmMonitor, StopAlarm) {
    AlarmMonitorState state;
    StopAlarmDecision none = stopAlarmDecision(state, 0, 1000);
    EXPECT_EQ(none.alarm, 0);
    EXPECT_EQ(text(none.message), "No alarm is ringing or snoozed.");

    // Ringing alarm 1: its On/Off line, no message now, "stopped" later.
    alarmMonitorStep(state, 1, 2000, false);
    StopAlarmDecision ringing = stopAlarmDecision(state, 8, 3000);
    EXPECT_EQ(ringing.button, ClockButton::Alarm1OnOff);
    EXPECT_TRUE(ringing.message.empty());
    // No button is noted here, so stopAlarmDecision itself must have left the stop in the state.
    EXPECT_EQ(text(alarmMonitorStep(state, 0, 3400, false)), "Alarm 1 stopped.");

    // A snoozed alarm 2: cancelled; 1.5 s later it is on again, same time.
    state.snoozedAlarm = 2;
    StopAlarmDecision snoozed = stopAlarmDecision(state, 0, 10000);
    EXPECT_EQ(snoozed.button, ClockButton::Alarm2OnOff);
    EXPECT_EQ(text(snoozed.message), "Snoozed alarm 2 cancelled.");
    ClockRam ram{};
    writeClockAlarm(ram, 2, AlarmSetting{21, 45, false});
    // The alarm is due back 1500 ms after the decision at 10000: 11499 is too early, 11500 is not.
    EXPECT_FALSE(reEnableStoppedAlarm(state, ram, 11499));
    EXPECT_TRUE(reEnableStoppedAlarm(state, ram, 11500));
    EXPECT_TRUE(ram[0x0A] & kAlarm2OnBit);
    // 21:45 is still there: the minutes as 5 and 4, units first, and the hour as 9.
    EXPECT_EQ(ram[0x34], 5);
    EXPECT_EQ(ram[0x35], 4);
    EXPECT_EQ(ram[0x36], 9);
    EXPECT_EQ(ram[0x3A], 3 + 8);
    EXPECT_EQ(state.pendingReEnable, 0);
}

} // namespace
