// Watching the clock's alarm-sounding cell and telling the user which
// alarm rings, rang again, took over, was snoozed, stopped or gave up; and
// the deciding half of Stop alarm. The window code shows the messages.
#pragma once

#include "clock/clock_memory.h"
#include "emu/machine.h"

#include <cstdint>
#include <string>

struct AlarmMonitorState {
    int lastRinging = 0;  // 0, 1, 2
    int snoozedAlarm = 0; // 0, 1, 2
    uint64_t lastSnoozeDown = 0;
    uint64_t lastAlarmOffDown = 0;
    bool stopRequested = false;
    int pendingReEnable = 0;
    uint64_t reEnableDue = 0;
};

inline constexpr uint64_t kRecentPressMs = 3000;
inline constexpr uint64_t kReEnableDelayMs = 1500;

// What a ringing alarm's message ends with: the main window's keys for it.
inline constexpr const char16_t* kRingingKeys = u" Alt+O stops it, Alt+D snoozes.";

// "Alarm 1", "Alarm 2".
std::u16string alarmText(int alarm);

// 0 none, 1 alarm 1 (8-15), 2 alarm 2 (1-7).
int ringingAlarm(unsigned char cell);

// The tick, under the mutex: when the Snooze or an On/Off line was last
// seen down.
void noteAlarmButtons(AlarmMonitorState& state, uint32_t buttons, uint64_t now);

// The tick, under the mutex: 1.5 s after Stop alarm, the alarm is on again
// with the time the clock holds. True when it wrote.
bool reEnableStoppedAlarm(AlarmMonitorState& state, ClockRam& ram, uint64_t now);

// The tick, last: the message for a change of the ringing alarm, or empty.
std::u16string alarmMonitorStep(AlarmMonitorState& state, int current, uint64_t now,
                                bool syncPaused);

// Stop alarm: which alarm's On/Off line to press (0 none) and the message
// to show now (empty: the monitor will report the stop).
struct StopAlarmDecision {
    int alarm = 0;
    ClockButton button = ClockButton::Alarm1OnOff;
    std::u16string message;
};
StopAlarmDecision stopAlarmDecision(AlarmMonitorState& state, unsigned char soundingCell,
                                    uint64_t now);
