/*
 * Works out what a move of the clock's time means for the two alarms, when they ring next, and how
 * to word it for the user. It touches neither the clock's memory nor any kept state, so results
 * depend on the arguments alone. The decisions rest on one calculation, the latest start of an
 * alarm's minute at or before a given time; the next start is taken as a day after it.
 */
#include "clock/time_jump.h"

#include <algorithm>

#include "clock/alarm_monitor.h"
#include "clock/time_sync.h"

std::u16string clockTimeOfDay(int64_t ms) {
    CalendarTime time{};
    if (!calendarFromMs(ms, time)) {
        return u"?";
    }
    return formatClockTime(time.hour, time.minute);
}

namespace {

// A timestamp's day (its local midnight); timestamps before 1601 do not
// occur here, so the remainder is never negative.
int64_t dayStart(int64_t ms) {
    return ms - ms % kMsPerDay;
}

} // namespace

// For a 7:00 alarm, 6:50 gives yesterday's 7:00, while 7:00 exactly gives today's.
int64_t latestAlarmMinute(const AlarmSetting& alarm, int64_t ms) {
    const int64_t minuteOfDay = (static_cast<int64_t>(alarm.hour) * 60 + alarm.minute) * 60000;
    int64_t start = dayStart(ms) + minuteOfDay;
    if (start > ms) {
        start -= kMsPerDay;
    }
    return start;
}

JumpDecision decideTimeJump(const AlarmSetting (&alarms)[2], int64_t fromMs, int64_t toMs) {
    JumpDecision decision;
    for (int alarm = 1; alarm <= 2; ++alarm) {
        const AlarmSetting& setting = alarms[alarm - 1];
        if (!setting.on || fromMs < 0 || toMs < 0) {
            continue;
        }
        if (toMs > fromMs) {
            // The latest start of its minute in (from, to]: the firmware
            // never passed into it.
            const int64_t due = latestAlarmMinute(setting, toMs);
            if (due <= fromMs) {
                continue;
            }
            if (toMs - due < kLateRingLimitMs) {
                // One alarm can ring late, and the later start wins. Moving from 6:50 to 7:40 with
                // alarms at 7:00 and 7:30 first picks alarm 1, then moves it to missed and rings
                // alarm 2. With equal starts alarm 1 keeps its place and alarm 2 is missed.
                if (decision.ringAlarm == 0 || due > decision.ringDueMs) {
                    if (decision.ringAlarm != 0) {
                        decision.missed.push_back(decision.ringAlarm);
                    }
                    decision.ringAlarm = alarm;
                    decision.ringDueMs = due;
                } else {
                    decision.missed.push_back(alarm);
                }
            } else {
                decision.missed.push_back(alarm);
            }
        } else if (toMs < fromMs) {
            // A start in [to, from): the firmware passed into it already and
            // will again.
            const int64_t due = latestAlarmMinute(setting, fromMs);
            // Moving back from 2:10 to 1:10 lists a 1:30 alarm. A start exactly at fromMs is left
            // out, one exactly at toMs is included.
            if (due >= toMs && due < fromMs) {
                decision.repeated.push_back(alarm);
            }
        }
    }
    return decision;
}

std::u16string lateAlarmText(int alarm, const AlarmSetting& setting, bool asleep, int64_t fromMs,
                             int64_t toMs) {
    const std::u16string due =
        alarmText(alarm) + u" was due at " + formatClockTime(setting.hour, setting.minute);
    if (asleep) {
        return due + u" while the computer was asleep; it is ringing now.";
    }
    return due + u" when the computer's clock moved from " + clockTimeOfDay(fromMs) + u" to " +
           clockTimeOfDay(toMs) + u"; it is ringing now.";
}

std::u16string missedAlarmText(int alarm, const AlarmSetting& setting, int64_t fromMs,
                               int64_t toMs) {
    return alarmText(alarm) + u" at " + formatClockTime(setting.hour, setting.minute) +
           u" was missed: the computer's clock moved from " + clockTimeOfDay(fromMs) + u" to " +
           clockTimeOfDay(toMs) + u".";
}

int64_t nextAlarmPcMs(const AlarmSetting alarms[2], int64_t pcNowMs, int64_t offsetSeconds) {
    const int64_t clockNow = clockTimeMs(pcNowMs, offsetSeconds);
    // Taken from the difference because the requested offset may have been cut to the limit.
    // Subtracting it turns clock time into PC time: with the clock ten minutes ahead, a 7:00 alarm
    // is due at 6:50 on the PC.
    const int64_t offsetMs = clockNow - pcNowMs; // the offset as held to the calendar
    int64_t next = 0;
    for (int alarm = 0; alarm < 2; ++alarm) {
        if (!alarms[alarm].on) {
            continue;
        }
        // The next start of the alarm's minute: a day after the latest.
        const int64_t pcDue = latestAlarmMinute(alarms[alarm], clockNow) + kMsPerDay - offsetMs;
        next = next == 0 ? pcDue : std::min(next, pcDue);
    }
    return next;
}

// The on flag is not consulted, so the caller decides whether the alarm counts. The next start is
// at most a day ahead, so a differing date means tomorrow: at 22:00 a 7:00 alarm sets the flag, at
// 6:00 it does not. If either time is outside the calendar, the flag is false.
int64_t nextRingMs(const AlarmSetting& setting, int64_t clockNowMs, bool& tomorrow) {
    const int64_t next = latestAlarmMinute(setting, clockNowMs) + kMsPerDay;
    CalendarTime now{}, then{};
    tomorrow = calendarFromMs(clockNowMs, now) && calendarFromMs(next, then) &&
               (now.day != then.day || now.month != then.month || now.year != then.year);
    return next;
}
