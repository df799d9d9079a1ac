/*
 * Converts between the clock's digit-per-cell memory, calendar times and millisecond timestamps,
 * and builds the list that names the cells. Writing the time goes from timestamp to calendar
 * fields to digits; reading goes back the same way, but has to work out the year, which is not
 * among the cells read. Both directions rest on the same calendar range check, so a time outside
 * it is refused rather than stored. The time and the two alarms share the time flags cell, and
 * each writer keeps the bits that belong to the other.
 */
#include "clock/clock_memory.h"

#include "platform/clock.h"
#include "settings/settings.h"

#include <chrono>
#include <cstdio>
#include <mutex>

namespace {

using namespace std::chrono;

struct NamedCell {
    int address;
    const char16_t* name;
};

// The cells the program names, in display order.
constexpr NamedCell kNamedCells[] = {
    {0x00, u"Sixtieths of a second, normally 0 to 9"},
    {0x01, u"Sixths of a second, normally 0 to 5"},
    {0x02, u"Seconds, units"},
    {0x03, u"Seconds, tens"},
    {0x04, u"Minutes, units"},
    {0x05, u"Minutes, tens"},
    {0x06, u"Hours, units"},
    {0x07, u"Hours, tens"},
    {0x0A, u"Time flags: 1 half second, 2 alarm 2 on, 4 alarm 1 on, 8 PM"},
    {0x56, u"Month, units"},
    {0x57, u"Month, tens"},
    {0x54, u"Day, units"},
    {0x55, u"Day, tens"},
    {0x0E, u"Chime: 0 off, 1 every 15 minutes, 2 every 30, 3 hourly"},
    {0x0F, u"Announce: 0 off, 1 every 15 minutes, 2 every 30, 3 hourly"},
    {0x24, u"Alarm 1 minutes, units"},
    {0x25, u"Alarm 1 minutes, tens"},
    {0x26, u"Alarm 1 hours, units"},
    {0x27, u"Alarm 1 hours, tens"},
    {0x28, u"Alarm 1 set flag, 0 once set"},
    {0x2A, u"Alarm 1 flags: 8 PM"},
    {0x34, u"Alarm 2 minutes, units"},
    {0x35, u"Alarm 2 minutes, tens"},
    {0x36, u"Alarm 2 hours, units"},
    {0x37, u"Alarm 2 hours, tens"},
    {0x38, u"Alarm 2 set flag, 0 once set"},
    {0x3A, u"Alarm 2 flags: 8 PM"},
    {0x6F, u"Power state: 8 mains off, plus 3 time confirmed, 0 or 1 blinking"},
    {0x61, u"Factory jumpers as read: 1 50 Hz, 2 chime and announce off, 4 Recall off (or speech "
           u"chip talking)"},
    {0x7F, u"Alarm sounding: 0 none, 1 to 7 alarm 2, 8 to 15 alarm 1"},
    {0x76, u"Alarm step: 10 soft x4, 9 pause, 8 louder x4, 7 6 pause, 5 time, 4 louder x4, 3 "
           u"pause, 2 loudest x4, 1 pause, 0 back to 2"},
    {0x74, u"Alarm repeat and pause counter, low"},
    {0x75, u"Alarm pause counter, high"},
    {0x7E, u"Alarm 1 active: 8 yes, 0 no"},
    {0x7A, u"Alarm 2 active: 8 yes"},
    {0x7B, u"Alarm 1 minutes left, units (hex, starts at 60)"},
    {0x7C, u"Alarm 1 minutes left, sixteens"},
    {0x77, u"Alarm 2 minutes left, units (hex, starts at 60)"},
    {0x78, u"Alarm 2 minutes left, sixteens"},
    {0x1B, u"Chime stage: 13 plays the melody (loops forever if set by hand), 14 strikes the hour, "
           u"0 stops"},
    {0x4D, u"Chime melody position, 1 to 16, in 1234 1321 2134 4321"},
    {0x4B,
     u"Chime length counter, stops at 16: 12 quarter past, 8 half past, 4 quarter to, 0 hour"},
    {0x4E, u"Chime hour strikes left"},
    {0x40, u"Chime pause timer, low"},
    {0x41, u"Chime pause timer, high"},
    {0x42, u"Chime pausing between groups: 8 yes"},
};
// A row added to or dropped from the table must be matched by a change of this count.
static_assert(std::size(kNamedCells) == 46);

constexpr sys_days kEpoch = sys_days{year{1601} / January / 1};
// The first millisecond past year 30827, so the range check excludes it. The assertion below ties
// the offset limit to the same end, in seconds.
constexpr int64_t kEndMs = (sys_days{year{30828} / January / 1} - kEpoch).count() * kMsPerDay;
static_assert(kEndMs / 1000 == kOffsetSecondsLimit);

void writeDecimal(ClockRam& ram, int unitsCell, int value) {
    ram[unitsCell] = static_cast<unsigned char>(value % 10);
    ram[unitsCell + 1] = static_cast<unsigned char>(value / 10);
}

// The tens digit sits one address above the units: 3 and 7 give 37. Digits above 9 are not
// refused, so tens 1 and units 12 read as 22; callers that need a real time must check the range.
int readDecimal(const ClockRam& ram, int unitsCell) {
    return (ram[unitsCell + 1] & 15) * 10 + (ram[unitsCell] & 15);
}

} // namespace

int twelveHour(int hour) {
    const int h12 = hour % 12;
    return h12 == 0 ? 12 : h12;
}

// Index 11 stands for 12 o'clock and wraps to 0, giving 0 for AM and 12 for PM; index 6 with PM
// gives 19.
int hourFromTwelve(int hourIndex, bool pm) {
    return (pm ? 12 : 0) + (hourIndex + 1) % 12;
}

int twelveHourIndex(int hour) {
    return twelveHour(hour) - 1;
}

// The table's addresses index the array of seen cells, so they must stay below 128. Cells the
// table leaves out are appended afterwards, which gives an unnamed cell its row.
std::vector<RamCellInfo> buildRamCellList() {
    std::vector<RamCellInfo> ramCells;
    bool named[128] = {};
    for (const NamedCell& cell : kNamedCells) {
        ramCells.push_back(RamCellInfo{cell.address, cell.name});
        named[cell.address] = true;
    }
    for (int address = 0; address < 128; ++address) {
        if (!named[address]) {
            char text[32];
            std::snprintf(text, sizeof text, "Unknown, RAM %02X", address);
            ramCells.push_back(RamCellInfo{
                address, std::u16string(text, text + std::char_traits<char>::length(text))});
        }
    }
    return ramCells;
}

// Negative input is refused first, so the divisions and remainders below round down as a calendar
// needs. On failure the caller's time is left untouched.
bool calendarFromMs(int64_t ms, CalendarTime& time) {
    if (ms < 0 || ms >= kEndMs) {
        return false;
    }
    const year_month_day date{kEpoch + days{ms / kMsPerDay}};
    const int64_t ofDay = ms % kMsPerDay;
    time.year = static_cast<int>(date.year());
    time.month = static_cast<int>(static_cast<unsigned>(date.month()));
    time.day = static_cast<int>(static_cast<unsigned>(date.day()));
    time.hour = static_cast<int>(ofDay / 3600000);
    time.minute = static_cast<int>(ofDay / 60000 % 60);
    time.second = static_cast<int>(ofDay / 1000 % 60);
    time.milliseconds = static_cast<int>(ofDay % 1000);
    return true;
}

bool msFromCalendar(const CalendarTime& time, int64_t& ms) {
    if (time.year < 1601 || time.year > 30827 || time.month < 1 || time.month > 12 ||
        time.day < 1 || time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 ||
        time.second < 0 || time.second > 59 || time.milliseconds < 0 || time.milliseconds > 999) {
        return false;
    }
    const year_month_day date{year{time.year}, month{static_cast<unsigned>(time.month)},
                              day{static_cast<unsigned>(time.day)}};
    // The range test above sets no upper limit for the day; this catches 31 April, or 29 February
    // outside a leap year. The output is not written on failure.
    if (!date.ok()) {
        return false;
    }
    ms = (sys_days{date} - kEpoch).count() * kMsPerDay + time.hour * 3600000LL +
         time.minute * 60000LL + time.second * 1000LL + time.milliseconds;
    return true;
}

int64_t clockNowMs() {
    int64_t ms = 0;
    return msFromCalendar(localTimeNow(), ms) ? ms : 0;
}

int64_t clockTimeMs(int64_t pcNowMs, int64_t offsetSeconds) {
    // Holding the offset to the limit before multiplying keeps the product within 64 bits. The sum
    // can still fall outside the calendar, and writeClockTime then changes nothing.
    const int64_t offset = offsetSeconds < -kOffsetSecondsLimit  ? -kOffsetSecondsLimit
                           : offsetSeconds > kOffsetSecondsLimit ? kOffsetSecondsLimit
                                                                 : offsetSeconds;
    return pcNowMs + offset * 1000;
}

void writeClockTime(ClockRam& ram, int64_t localMs) {
    CalendarTime time;
    if (!calendarFromMs(localMs, time)) {
        return; // a timestamp no calendar holds leaves the clock alone
    }
    // The two cells together count sixtieths of a second: 750 ms is 45 sixtieths, stored as 5 here
    // and 4 in the sixths cell.
    ram[ClockCell::kSixtieths] = static_cast<unsigned char>(time.milliseconds * 60 / 1000 % 10);
    ram[ClockCell::kSixths] = static_cast<unsigned char>(time.milliseconds * 6 / 1000);
    writeDecimal(ram, ClockCell::kSecondsUnits, time.second);
    writeDecimal(ram, ClockCell::kMinutesUnits, time.minute);
    writeDecimal(ram, ClockCell::kHoursUnits, twelveHour(time.hour));
    // The alarm on bits survive, while PM and the half-second bit are rebuilt from the time. At
    // 14:00:00.250 with alarm 1 on, the cell becomes 4 + 8 + 1 = 13.
    ram[ClockCell::kTimeFlags] = static_cast<unsigned char>(
        (ram[ClockCell::kTimeFlags] & (kAlarm1OnBit | kAlarm2OnBit)) +
        (time.hour >= 12 ? kPmBit : 0) + (time.milliseconds < 500 ? kHalfSecondBit : 0));
    // Keeps the mains-off bit and marks the time confirmed, so 8 becomes 11 and 0 becomes 3.
    ram[ClockCell::kPowerState] =
        static_cast<unsigned char>((ram[ClockCell::kPowerState] & kMainsOffBit) | kTimeConfirmed);
    writeDecimal(ram, ClockCell::kDayUnits, time.day);
    writeDecimal(ram, ClockCell::kMonthUnits, time.month);
}

// Tries the stored month and day in the reference's year and the years on either side, and takes
// the valid candidate nearest the reference. With 31 December in the cells and a reference of 1
// January 2025, that is 2024. A date or time that is valid in none of the three years returns
// false and leaves localMs alone.
bool readClockTime(const ClockRam& ram, int64_t referenceMs, int64_t& localMs) {
    CalendarTime time;
    time.hour = ((ram[ClockCell::kTimeFlags] & kPmBit) ? 12 : 0) +
                readDecimal(ram, ClockCell::kHoursUnits) % 12;
    time.minute = readDecimal(ram, ClockCell::kMinutesUnits);
    time.second = readDecimal(ram, ClockCell::kSecondsUnits);
    // Each part is rounded down, so 750 ms written as 4 and 5 reads back as 666 + 83 = 749. The
    // remainders keep odd cell values in range, with 983 the highest result.
    time.milliseconds =
        (ram[ClockCell::kSixths] % 6) * 1000 / 6 + (ram[ClockCell::kSixtieths] % 10) * 1000 / 60;
    time.month = readDecimal(ram, ClockCell::kMonthUnits);
    time.day = readDecimal(ram, ClockCell::kDayUnits);

    CalendarTime reference;
    if (!calendarFromMs(referenceMs, reference)) {
        return false;
    }
    bool found = false;
    int64_t best = 0;
    for (int year = reference.year - 1; year <= reference.year + 1; ++year) {
        time.year = year;
        int64_t candidate = 0;
        if (!msFromCalendar(time, candidate)) {
            continue;
        }
        // Taking the absolute distance lets the clock be ahead of the reference or behind it.
        const auto distance = [referenceMs](int64_t ms) {
            return ms > referenceMs ? ms - referenceMs : referenceMs - ms;
        };
        if (!found || distance(candidate) < distance(best)) {
            best = candidate;
            found = true;
        }
    }
    if (found) {
        localMs = best;
    }
    return found;
}

// Out-of-range hours and minutes are held to the nearest limit, while an alarm number other than 1
// or 2 writes nothing. Alarm 1 at 19:30 stores minutes 0 and 3, hours 7 and 0, and flags 5 + 8 =
// 13.
void writeClockAlarm(ClockRam& ram, int alarm, const AlarmSetting& setting) {
    if (alarm != 1 && alarm != 2) {
        return;
    }
    const int base = alarm == 1 ? ClockCell::kAlarm1 : ClockCell::kAlarm2;
    const int hour = setting.hour < 0 ? 0 : setting.hour > 23 ? 23 : setting.hour;
    const int minute = setting.minute < 0 ? 0 : setting.minute > 59 ? 59 : setting.minute;
    writeDecimal(ram, base, minute);
    writeDecimal(ram, base + 2, twelveHour(hour));
    ram[base + 4] = 0; // the alarm's set flag
    ram[base + 6] = static_cast<unsigned char>((alarm == 1 ? 5 : 3) + (hour >= 12 ? 8 : 0));
    const unsigned char onBit = alarm == 1 ? kAlarm1OnBit : kAlarm2OnBit;
    // Changes this alarm's on bit alone, because the same cell holds the other alarm's bit, PM and
    // the half second.
    ram[ClockCell::kTimeFlags] = static_cast<unsigned char>(
        setting.on ? (ram[ClockCell::kTimeFlags] | onBit) : (ram[ClockCell::kTimeFlags] & ~onBit));
}

// Any number but 1 reads alarm 2, so callers must pass 1 or 2. The remainder turns a stored 12
// into 0 before PM is added: 12 AM reads as 0 and 12 PM as 12.
AlarmSetting readClockAlarm(const ClockRam& ram, int alarm) {
    const int base = alarm == 1 ? ClockCell::kAlarm1 : ClockCell::kAlarm2;
    AlarmSetting setting;
    setting.minute = readDecimal(ram, base);
    setting.hour = ((ram[base + 6] & kPmBit) ? 12 : 0) + readDecimal(ram, base + 2) % 12;
    setting.on = (ram[ClockCell::kTimeFlags] & (alarm == 1 ? kAlarm1OnBit : kAlarm2OnBit)) != 0;
    return setting;
}

// The alarms, chime and announce are written even when the resulting time lies outside the
// calendar and the last call leaves the time cells as they were. Masking with 3 keeps chime and
// announce within 0 to 3.
void writeTimeAndSettings(ClockRam& ram, const Settings& record, int64_t pcNowMs) {
    writeClockAlarm(ram, 1, record.alarm(1));
    writeClockAlarm(ram, 2, record.alarm(2));
    ram[ClockCell::kChime] = static_cast<unsigned char>(record.chime & 3);
    ram[ClockCell::kAnnounce] = static_cast<unsigned char>(record.announce & 3);
    writeClockTime(ram, clockTimeMs(pcNowMs, record.offset_seconds));
}
