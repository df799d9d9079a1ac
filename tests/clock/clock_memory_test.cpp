/*
 * Checks the conversions between calendar time, milliseconds and the cells of the clock's memory,
 * in both directions. Times go through at() to milliseconds, are written to a ClockRam as decimal
 * digits, and are then compared cell by cell or read back. Most tests start from zeroed memory, so
 * any cell found changed was written by the call under test. Several cases check what must stay
 * untouched: flag bits that belong to something else, and the whole memory when a time can't be
 * represented.
 */
#include "clock/clock_memory.h"

#include "settings/settings.h"

#include "support/calendar.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Time counts milliseconds from midnight on 1 January 1601, so one day and one millisecond is
// 86,400,000 + 1.
TEST(ClockMemory, CalendarFollowsTheWindowsConversion) {
    EXPECT_EQ(at(1601, 1, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(at(1601, 1, 2, 0, 0, 0, 1), 86400001);
    int64_t ms = 0;
    // Each row breaks a single rule, such as a day its month lacks, hour 24 or 1000 ms, so a
    // failure points at one check. The last two rows lie just outside the years accepted, 1601 to
    // 30827.
    const CalendarTime invalid[] = {
        {2025, 2, 29, 0, 0, 0, 0}, {2024, 13, 1, 0, 0, 0, 0},   {2024, 0, 1, 0, 0, 0, 0},
        {2024, 4, 31, 0, 0, 0, 0}, {2024, 1, 1, 24, 0, 0, 0},   {2024, 1, 1, 0, 60, 0, 0},
        {2024, 1, 1, 0, 0, 60, 0}, {2024, 1, 1, 0, 0, 0, 1000}, {1600, 12, 31, 0, 0, 0, 0},
        {30828, 1, 1, 0, 0, 0, 0},
    };
    for (const CalendarTime& time : invalid) {
        EXPECT_FALSE(msFromCalendar(time, ms)) << time.year << "-" << time.month << "-" << time.day;
    }
    CalendarTime back;
    ASSERT_TRUE(calendarFromMs(at(2024, 2, 29, 13, 14, 15, 16), back));
    EXPECT_EQ(back.year, 2024);
    EXPECT_EQ(back.day, 29);
    EXPECT_EQ(back.milliseconds, 16);
    EXPECT_FALSE(calendarFromMs(-1, back));
    EXPECT_TRUE(calendarFromMs(at(30827, 12, 31, 23, 59, 59, 999), back));
    // One millisecond past the last one of 30827 must be refused, which fixes the upper limit
    // exactly.
    EXPECT_FALSE(calendarFromMs(at(30827, 12, 31, 23, 59, 59, 999) + 1, back));
}

TEST(ClockMemory, WriteClockTime) {
    struct Case {
        const char* name;
        int64_t ms;
        // 0x00 0x01 0x02 0x03 0x04 0x05 0x06 0x07 0x0A 0x54 0x55 0x56 0x57
        unsigned char cells[13];
    };
    // These addresses pair by position with the cells in each case. Digits are stored low first:
    // sixtieths, seconds, minutes, the hour on a 12-hour dial, the flags in 0x0A, then day and
    // month. Noon on 15 June thus gives 2, 1 for the hour, 5, 1 for the day and 6, 0 for the
    // month.
    const int addresses[13] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                               0x07, 0x0A, 0x54, 0x55, 0x56, 0x57};
    // The last two rows straddle the half second. 499 ms is 29 whole sixtieths, stored as 9, 2
    // with flag 1 set; 500 ms is 30, stored as 0, 3 with the flag clear.
    const Case cases[] = {
        {"midnight on 1 January",
         at(2026, 1, 1, 0, 0, 0, 0),
         {0, 0, 0, 0, 0, 0, 2, 1, 1, 1, 0, 1, 0}},
        {"noon", at(2026, 6, 15, 12, 0, 0, 0), {0, 0, 0, 0, 0, 0, 2, 1, 8 | 1, 5, 1, 6, 0}},
        {"23:59:59.999",
         at(2026, 12, 31, 23, 59, 59, 999),
         {9, 5, 9, 5, 9, 5, 1, 1, 8, 1, 3, 2, 1}},
        {"499 ms", at(2026, 3, 4, 7, 5, 0, 499), {9, 2, 0, 0, 5, 0, 7, 0, 1, 4, 0, 3, 0}},
        {"500 ms", at(2026, 3, 4, 7, 5, 0, 500), {0, 3, 0, 0, 5, 0, 7, 0, 0, 4, 0, 3, 0}},
    };
    for (const Case& c : cases) {
        ClockRam ram{};
        writeClockTime(ram, c.ms);
        for (int i = 0; i < 13; ++i) {
            EXPECT_EQ(ram[addresses[i]], c.cells[i]) << c.name << " cell " << addresses[i];
        }
        EXPECT_EQ(ram[0x6F], 3) << c.name;
    }
}

TEST(ClockMemory, WriteClockTimeKeepsAlarmAndMainsBits) {
    ClockRam ram{};
    // All four flags start set. 7:05 AM at 700 ms must clear the PM and half-second bits, yet
    // leave the alarm bits alone.
    ram[0x0A] = kAlarm1OnBit | kAlarm2OnBit | kPmBit | kHalfSecondBit;
    ram[0x6F] = 8 | 1;
    writeClockTime(ram, at(2026, 3, 4, 7, 5, 0, 700));
    EXPECT_EQ(ram[0x0A], kAlarm1OnBit | kAlarm2OnBit);
    EXPECT_EQ(ram[0x6F], 8 | 3);
    ClockRam untouched{};
    untouched[0x02] = 7;
    // A time before 1601 writes nothing at all, not even the 3 that a valid time puts in 0x6F.
    writeClockTime(untouched, -5);
    EXPECT_EQ(untouched[0x02], 7);
    EXPECT_EQ(untouched[0x6F], 0);
}

TEST(ClockMemory, ReadClockTime) {
    struct Case {
        const char* name;
        int64_t written; // -1: cells below
        int64_t reference;
        bool valid;
        int64_t read;
    };
    // The cells checked above hold a day and month but no year, so the reference supplies it: 31
    // December read against 1 January 2026 belongs to 2025, and 29 February against March 2025 to
    // 2024. In the last row 950 ms is stored as 57 sixtieths and read as 5 sixths (833 ms) plus 7
    // sixtieths (116 ms), which makes 949.
    const Case cases[] = {
        {"29 February against 2025", at(2024, 2, 29, 8, 30, 0, 0), at(2025, 3, 1, 0, 0, 0, 0), true,
         at(2024, 2, 29, 8, 30, 0, 0)},
        {"31 December against the next 1 January", at(2025, 12, 31, 23, 59, 0, 0),
         at(2026, 1, 1, 0, 0, 30, 0), true, at(2025, 12, 31, 23, 59, 0, 0)},
        {"1 January against 31 December", at(2027, 1, 1, 0, 1, 0, 0),
         at(2026, 12, 31, 23, 58, 0, 0), true, at(2027, 1, 1, 0, 1, 0, 0)},
        {"midnight is hour 0", at(2026, 5, 5, 0, 7, 0, 0), at(2026, 5, 5, 1, 0, 0, 0), true,
         at(2026, 5, 5, 0, 7, 0, 0)},
        {"noon is hour 12", at(2026, 5, 5, 12, 7, 0, 0), at(2026, 5, 5, 1, 0, 0, 0), true,
         at(2026, 5, 5, 12, 7, 0, 0)},
        {"sixths and sixtieths", at(2026, 5, 5, 9, 0, 0, 950), at(2026, 5, 5, 9, 0, 0, 0), true,
         at(2026, 5, 5, 9, 0, 0, 833 + 116)},
    };
    for (const Case& c : cases) {
        ClockRam ram{};
        writeClockTime(ram, c.written);
        int64_t read = -1;
        EXPECT_EQ(readClockTime(ram, c.reference, read), c.valid) << c.name;
        EXPECT_EQ(read, c.read) << c.name;
    }
    ClockRam wiped{};
    int64_t read = 42;
    EXPECT_FALSE(readClockTime(wiped, at(2026, 1, 1, 0, 0, 0, 0), read));
    // A failed read must leave the caller's value alone.
    EXPECT_EQ(read, 42);
    ClockRam sixty{};
    writeClockTime(sixty, at(2026, 5, 5, 9, 0, 0, 0));
    // A tens digit of 6 makes the minute 60, which is no valid time.
    sixty[0x05] = 6;
    EXPECT_FALSE(readClockTime(sixty, at(2026, 5, 5, 9, 0, 0, 0), read));
}

TEST(ClockMemory, WriteClockAlarm) {
    ClockRam ram{};
    ram[0x0A] = kAlarm1OnBit | kPmBit | kHalfSecondBit;
    writeClockAlarm(ram, 2, AlarmSetting{0, 5, true});
    // Five past midnight: minute digits 5, 0, then hour 12 as 2, 1. The last cell is 3 for alarm 2
    // and 5 for alarm 1, plus 8 when the time is PM.
    const unsigned char expected[7] = {5, 0, 2, 1, 0, 0, 3};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(ram[0x34 + i], expected[i]) << i;
    }
    EXPECT_EQ(ram[0x0A], kAlarm1OnBit | kAlarm2OnBit | kPmBit | kHalfSecondBit);
    writeClockAlarm(ram, 1, AlarmSetting{19, 45, false});
    const unsigned char alarm1[7] = {5, 4, 7, 0, 0, 0, 5 + 8};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(ram[0x24 + i], alarm1[i]) << i;
    }
    EXPECT_EQ(ram[0x0A], kAlarm2OnBit | kPmBit | kHalfSecondBit);
    // Out-of-range settings are clamped, never used as they are.
    writeClockAlarm(ram, 1, AlarmSetting{99, -3, false});
    // Hour 99 becomes 23, stored as 11 PM, and minute -3 becomes 0.
    EXPECT_EQ(ram[0x26], 1);
    EXPECT_EQ(ram[0x27], 1);
    EXPECT_EQ(ram[0x24], 0);
}

TEST(ClockMemory, RamCellList) {
    const std::vector<RamCellInfo> ramCells = buildRamCellList();
    // Fatal on purpose, since the lines below index up to entry 127.
    ASSERT_EQ(ramCells.size(), 128u);
    EXPECT_EQ(ramCells[0].address, 0x00);
    EXPECT_EQ(ramCells[0].name, u"Sixtieths of a second, normally 0 to 9");
    EXPECT_EQ(ramCells[45].address, 0x42);
    EXPECT_EQ(ramCells[46].address, 0x08);
    EXPECT_EQ(ramCells[46].name, u"Unknown, RAM 08");
    EXPECT_EQ(ramCells[127].address, 0x7D);
    EXPECT_EQ(ramCells[127].name, u"Unknown, RAM 7D");
    // The list isn't in address order, so this marks each address met. With 128 entries and no
    // repeats, every cell from 0x00 to 0x7F is listed once.
    bool seen[128] = {};
    for (const RamCellInfo& cell : ramCells) {
        EXPECT_FALSE(seen[cell.address]);
        seen[cell.address] = true;
    }
}

TEST(ClockMemory, TimeAndSettingsPutBack) {
    ClockRam ram{};
    Settings record;
    record.alarm1_hour = 6;
    record.alarm1_minute = 30;
    record.alarm1_on = true;
    record.alarm2_hour = 21;
    record.chime = 7; // masked to 3
    record.announce = 2;
    record.offset_seconds = 3600;
    writeTimeAndSettings(ram, record, at(2026, 12, 16, 8, 0, 0, 0));
    EXPECT_EQ(ram[0x24], 0);
    EXPECT_EQ(ram[0x25], 3);
    EXPECT_EQ(ram[0x26], 6);
    // Alarm 2 is off, but its 21:00 is still written, PM mark included.
    EXPECT_EQ(ram[0x3A], 3 + 8);
    EXPECT_EQ(ram[0x0E], 3);
    EXPECT_EQ(ram[0x0F], 2);
    EXPECT_EQ(ram[0x06], 9); // 8:00 plus the hour of offset
    EXPECT_EQ(ram[0x0A], kAlarm1OnBit | kHalfSecondBit);
}

} // namespace

TEST(ClockMemory, ClockTimeHoldsTheOffsetToTheCalendar) {
    const int64_t pc = at(2026, 12, 16, 7, 5, 0, 0);
    EXPECT_EQ(clockTimeMs(pc, 3600), pc + 3600000);
    // The offset is held to the limit before it is turned into milliseconds; INT64_MAX * 1000
    // would overflow.
    EXPECT_EQ(clockTimeMs(pc, INT64_MAX), pc + kOffsetSecondsLimit * 1000);
    EXPECT_EQ(clockTimeMs(pc, INT64_MIN), pc - kOffsetSecondsLimit * 1000);
    // Beyond the calendar, the clock's memory is left alone.
    ClockRam ram{};
    writeClockTime(ram, clockTimeMs(pc, INT64_MAX));
    EXPECT_EQ(ram, ClockRam{});
}
