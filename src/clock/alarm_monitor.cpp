/*
 * Turns changes of the ringing alarm into messages and keeps the bookkeeping for stopping an alarm
 * and switching it back on. The functions share one AlarmMonitorState and take the current time as
 * an argument. Within a tick the button stamps must be noted before the step runs, because the
 * step judges why the ringing ended by how recent they are. A stop decision leaves a pending alarm
 * and a due time, which a later re-enable call consumes.
 */
#include "clock/alarm_monitor.h"

std::u16string alarmText(int alarm) {
    return u"Alarm " + std::u16string(1, static_cast<char16_t>(u'0' + alarm));
}

// Looks at the low four bits: 12 has bit 8 set and gives alarm 1, 5 gives alarm 2, and 16 counts
// as silence.
int ringingAlarm(unsigned char cell) {
    if ((cell & 15) == 0) {
        return 0;
    }
    return (cell & 8) ? 1 : 2;
}

void noteAlarmButtons(AlarmMonitorState& state, uint32_t buttons, uint64_t now) {
    if (buttons & buttonBit(ClockButton::SnoozeDate)) {
        state.lastSnoozeDown = now;
    }
    if (buttons & (buttonBit(ClockButton::Alarm2OnOff) | buttonBit(ClockButton::Alarm1OnOff))) {
        state.lastAlarmOffDown = now;
    }
}

bool reEnableStoppedAlarm(AlarmMonitorState& state, ClockRam& ram, uint64_t now) {
    if ((state.pendingReEnable != 1 && state.pendingReEnable != 2) || now < state.reEnableDue) {
        return false;
    }
    // Reading the alarm back first keeps the hour and minute the clock holds now, since the write
    // replaces them along with the on bit.
    AlarmSetting alarm = readClockAlarm(ram, state.pendingReEnable);
    alarm.on = true;
    writeClockAlarm(ram, state.pendingReEnable, alarm);
    state.pendingReEnable = 0;
    return true;
}

std::u16string alarmMonitorStep(AlarmMonitorState& state, int current, uint64_t now,
                                bool syncPaused) {
    if (current == state.lastRinging) {
        return std::u16string();
    }
    const int n = current;
    const int p = state.lastRinging;
    std::u16string message;
    if (n != 0) {
        if (p != 0) {
            message = alarmText(n) + u" has taken over from alarm " + std::u16string(1, u'0' + p) +
                      u"." + kRingingKeys;
        } else if (n == state.snoozedAlarm) {
            message = alarmText(n) + u" is ringing again." + kRingingKeys;
        } else {
            message = alarmText(n) + u" is ringing." + kRingingKeys;
        }
        state.snoozedAlarm = 0;
    } else if (now - state.lastSnoozeDown < kRecentPressMs) {
        // Here p is nonzero, as n is 0 and differs from it. Snooze is tested before stop, so it
        // wins when both presses are recent.
        state.snoozedAlarm = p;
        message = alarmText(p) + u" snoozed. Alt+O cancels it.";
    } else if (state.stopRequested || syncPaused || now - state.lastAlarmOffDown < kRecentPressMs) {
        message = alarmText(p) + u" stopped.";
    } else {
        message = alarmText(p) + u" gave up after ringing for an hour.";
    }
    state.stopRequested = false;
    state.lastRinging = n;
    return message;
}

StopAlarmDecision stopAlarmDecision(AlarmMonitorState& state, unsigned char soundingCell,
                                    uint64_t now) {
    StopAlarmDecision decision;
    int alarm = ringingAlarm(soundingCell);
    bool wasSnoozed = false;
    if (alarm == 0) {
        alarm = state.snoozedAlarm;
        wasSnoozed = true;
        if (alarm == 0) {
            decision.message = u"No alarm is ringing or snoozed.";
            return decision;
        }
    }
    decision.alarm = alarm;
    decision.button = alarm == 1 ? ClockButton::Alarm1OnOff : ClockButton::Alarm2OnOff;
    state.pendingReEnable = alarm;
    state.reEnableDue = now + kReEnableDelayMs;
    state.snoozedAlarm = 0;
    state.stopRequested = true;
    if (wasSnoozed) {
        decision.message = u"Snoozed alarm " + std::u16string(1, u'0' + alarm) + u" cancelled.";
    }
    return decision;
}
