/*
 * Keeps the clock's RAM, the settings and the time fields shown to the user in agreement.
 * resyncOrAdopt compares the clock with the PC's time plus the stored offset and either rewrites
 * the clock or, after its time buttons were used, takes its time as the new offset. Alarm and
 * chime changes travel through a ClockReadout, so followClockSettings needs no access to the RAM.
 * chooseTimeAndDate works out a target time and offset but leaves applying them to its caller.
 */
#include "clock/time_sync.h"

#include "settings/settings.h"

#include <cstdio>

const char16_t* const kMonthNames[12] = {u"January",   u"February", u"March",    u"April",
                                         u"May",       u"June",     u"July",     u"August",
                                         u"September", u"October",  u"November", u"December"};

namespace {

std::u16string ascii(const char* text) {
    std::u16string out;
    for (const char* p = text; *p; ++p) {
        // Each byte becomes one character, which is right for ASCII only. The unsigned step keeps
        // bytes above 127 from being sign-extended.
        out += static_cast<char16_t>(static_cast<unsigned char>(*p));
    }
    return out;
}

std::u16string number(long long value) {
    return ascii(std::to_string(value).c_str());
}

int64_t absolute(int64_t value) {
    return value < 0 ? -value : value;
}

// Copies the clock's alarm into the settings when it differs.
bool follow(const AlarmSetting& alarm, Settings& settings, int number) {
    const AlarmSetting held = settings.alarm(number);
    if (alarm.hour == held.hour && alarm.minute == held.minute && alarm.on == held.on) {
        return false;
    }
    settings.setAlarm(number, alarm);
    return true;
}

} // namespace

std::u16string formatClockTime(int hour, int minute) {
    char text[16];
    // Hour 0 and minute 5 give "12:05 AM".
    std::snprintf(text, sizeof text, "%d:%02d %s", twelveHour(hour), minute,
                  hour < 12 ? "AM" : "PM");
    return ascii(text);
}

ResyncResult resyncOrAdopt(TimeSyncState& state, Settings& settings, ClockRam& ram,
                           uint32_t buttons, uint64_t nowTick, int64_t pcNowMs, ResyncSeen* seen) {
    // This comes before the pause check, so a press is remembered even while syncing is paused.
    // Each call with a button still down moves the wait on, so it runs from the last press seen.
    if (buttons & (buttonBit(ClockButton::SetTime) | buttonBit(ClockButton::SetCalendar))) {
        state.buttonsTouched = true;
        state.resyncNotBefore = nowTick + kAdoptDelayMs;
    }
    if (state.syncPaused || buttons != 0 || nowTick < state.resyncNotBefore) {
        return ResyncResult::None;
    }
    const int64_t expected = clockTimeMs(pcNowMs, settings.offset_seconds);
    int64_t clockMs = 0;
    const bool found = readClockTime(ram, expected, clockMs);
    if (seen) {
        *seen = ResyncSeen{true, found, clockMs, expected};
    }
    if (state.buttonsTouched) {
        state.buttonsTouched = false;
        if (found) {
            // Dropping the fraction can shift the result by almost a second, so a difference below
            // 2 is not taken as a new setting. With a stored offset of 0, a clock 1900 ms ahead
            // gives 1 and is ignored, while one 3600500 ms ahead gives 3600 and is adopted.
            const int64_t candidate = (clockMs - pcNowMs) / 1000; // toward zero
            if (absolute(candidate - settings.offset_seconds) >= 2) {
                settings.offset_seconds = candidate;
                settings.follow_pc_clock = false;
                return ResyncResult::Adopted;
            }
        }
        // The clock is left alone in this call, but with the touch cleared a later call may
        // rewrite it.
        return ResyncResult::None;
    }
    // A difference of exactly 1000 ms is still tolerated. A clock whose digits form no date is
    // rewritten too.
    if (!found || absolute(clockMs - expected) > 1000) {
        writeClockTime(ram, expected);
        return ResyncResult::Rewritten;
    }
    return ResyncResult::None;
}

ClockReadout readClockSettings(const ClockRam& ram) {
    ClockReadout readout;
    readout.alarm1 = readClockAlarm(ram, 1);
    readout.alarm2 = readClockAlarm(ram, 2);
    readout.chime = ram[ClockCell::kChime] & 3;
    readout.announce = ram[ClockCell::kAnnounce] & 3;
    readout.sounding = ram[ClockCell::kAlarmSounding];
    return readout;
}

FollowResult followClockSettings(const ClockReadout& readout, Settings& settings, bool followAlarms,
                                 bool followChimes) {
    FollowResult result;
    if (followAlarms) {
        result.alarm1Changed = follow(readout.alarm1, settings, 1);
        result.alarm2Changed = follow(readout.alarm2, settings, 2);
    }
    // Chime and announce are copied as a pair and share one changed flag.
    if (followChimes &&
        (readout.chime != settings.chime || readout.announce != settings.announce)) {
        settings.chime = readout.chime;
        settings.announce = readout.announce;
        result.chimesChanged = true;
    }
    return result;
}

SetTimeResult chooseTimeAndDate(const TimeChoice& choice, int64_t clockMs, int64_t pcNowMs) {
    SetTimeResult result;
    // The clock's year; a clock time no calendar holds takes the PC's.
    CalendarTime now{};
    if (!calendarFromMs(clockMs, now)) {
        calendarFromMs(pcNowMs, now);
    }
    const int hour = hourFromTwelve(choice.hourIndex, choice.pm == 1);
    CalendarTime chosen{
        now.year, choice.monthIndex + 1, choice.dayIndex + 1, hour, choice.minute, 0, 0};
    int64_t target = 0;
    bool valid = msFromCalendar(chosen, target);
    // Only 29 February can become valid in another year; a date such as 31 April fails in every
    // year.
    if (!valid && chosen.month == 2 && chosen.day == 29) {
        // The nearest leap year to the PC's time, within four years.
        const int offsets[8] = {-1, 1, -2, 2, -3, 3, -4, 4};
        // All eight years are tried, and the distance to the PC's time decides: with both clocks
        // in late 2023, 2020 and 2024 are valid and 2024 wins.
        for (int offset : offsets) {
            CalendarTime leap = chosen;
            leap.year = now.year + offset;
            int64_t candidate = 0;
            if (msFromCalendar(leap, candidate) &&
                (!valid || absolute(candidate - pcNowMs) < absolute(target - pcNowMs))) {
                target = candidate;
                valid = true;
            }
        }
    }
    // A month outside the table falls back to index 0, so the name lookups below stay within the
    // array.
    const int monthIndex = choice.monthIndex >= 0 && choice.monthIndex < 12 ? choice.monthIndex : 0;
    if (!valid) {
        result.message = std::u16string(kMonthNames[monthIndex]) + u" does not have " +
                         number(choice.dayIndex + 1) + u" days. Choose another day.";
        return result;
    }
    result.ok = true;
    result.targetMs = target;
    // The fraction is dropped toward zero: a target of 10:00:00.000 at PC time 9:00:00.400 gives
    // 3599 seconds.
    result.offsetSeconds = (target - pcNowMs) / 1000;
    result.message = u"Clock set to " + formatClockTime(hour, choice.minute) + u", " +
                     kMonthNames[monthIndex] + u" " + number(choice.dayIndex + 1) +
                     u". It keeps running from there. Check Follow PC clock to return to PC time.";
    return result;
}

bool timeFieldsToShow(TimeSyncState& state, int64_t clockMs, bool force, bool editing,
                      TimeFields& fields) {
    CalendarTime t{};
    if (!calendarFromMs(clockMs, t)) {
        return false;
    }
    if (!force && t.minute == state.lastMinuteShown) {
        return false;
    }
    // lastMinuteShown is not updated here, so a refresh held back by editing can still happen
    // afterwards. A forced call gets past an edit and then clears fieldsEdited.
    if (!force && (state.fieldsEdited || editing)) {
        return false;
    }
    state.lastMinuteShown = t.minute;
    state.fieldsEdited = false;
    // Hour, month and day are list indexes from 0, the same form chooseTimeAndDate takes them in.
    fields =
        TimeFields{twelveHourIndex(t.hour), t.minute, t.hour >= 12 ? 1 : 0, t.month - 1, t.day - 1};
    return true;
}
