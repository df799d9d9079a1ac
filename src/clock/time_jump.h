// When the clock's time is moved by the host (a resync after the PC slept,
// its clock was set, daylight saving began or ended, or the sound device
// stalled), the firmware does not see the minutes in between pass: it
// checks its alarms only as a minute passes on its own. This is the
// deciding half of what the host does about alarms that such a move skips
// or repeats.
//
// Forward over an alarm's minute that began within the last hour (the hour
// the real clock would still be ringing): the clock is brought to just
// before that minute, the firmware passes into it and starts its alarm, and
// then the time is put right. Forward over an older one: the user is told
// it was missed. Backward over a minute the clock already passed (the
// repeated hour in autumn): the alarm is kept off in the clock until the
// minute has passed again, so it rings once.
#pragma once

#include "clock/clock_memory.h"

#include <cstdint>
#include <string>
#include <vector>

// An alarm rings for an hour; one due longer ago than that is not rung late.
inline constexpr int64_t kLateRingLimitMs = 3600000;
// A move of under a minute is a stall, not a sleep or a clock change: the
// alarm rings about on time and needs no word of why.
inline constexpr int64_t kExplainJumpMs = 60000;
// The firmware passes into the alarm minute a second after the clock is set
// just before it; it is given this long to start ringing.
inline constexpr uint64_t kCatchUpTimeoutMs = 4000;
// A tick later than this after the one before means the PC slept.
inline constexpr uint64_t kSleepGapMs = 5000;

// The start of the latest minute hh:mm of the alarm at or before ms.
int64_t latestAlarmMinute(const AlarmSetting& alarm, int64_t ms);

struct JumpDecision {
    int ringAlarm = 0;         // 1 or 2: rung late, from ringDueMs
    int64_t ringDueMs = 0;     // the start of its minute
    std::vector<int> missed;   // alarms whose minute was skipped over an hour ago
    std::vector<int> repeated; // alarms whose minute the clock will pass again
};

// What a move of the clock's time from fromMs to toMs means for the two
// alarms (as the clock holds them).
JumpDecision decideTimeJump(const AlarmSetting (&alarms)[2], int64_t fromMs, int64_t toMs);

// The start of the next minute the alarm rings at, after clockNowMs (the
// clock's time), and whether that is tomorrow by the clock's calendar.
int64_t nextRingMs(const AlarmSetting& setting, int64_t clockNowMs, bool& tomorrow);

// A clock timestamp's time of day as the messages say it ("7:00 AM").
std::u16string clockTimeOfDay(int64_t ms);

// "Alarm 1 was due at 7:00 AM while the computer was asleep; it is ringing
// now." (asleep), or with the clock's move named instead of the sleep.
std::u16string lateAlarmText(int alarm, const AlarmSetting& setting, bool asleep, int64_t fromMs,
                             int64_t toMs);
// "Alarm 1 at 7:00 AM was missed: the computer's clock moved from 6:50 AM
// to 8:30 AM."
std::u16string missedAlarmText(int alarm, const AlarmSetting& setting, int64_t fromMs,
                               int64_t toMs);

// The PC time (local, a clock timestamp) of the next minute at which an
// alarm that is on rings, as the clock keeps time (the PC's time plus the
// offset); 0 when no alarm is on. For waking the computer.
int64_t nextAlarmPcMs(const AlarmSetting alarms[2], int64_t pcNowMs, int64_t offsetSeconds);
