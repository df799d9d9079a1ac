// The clock's memory as the host knows it. The VoxClock 3 keeps its time,
// date, alarms, chime and announce settings and its alarm and chime
// sequencers in the microcontroller's 128 four-bit RAM cells and nowhere
// else, so the host sets and reads the clock by writing and reading cells:
// decimal numbers one digit a cell (units at the lower address), hours as
// 1-12 with a PM flag, flags cells as sums of bits.
//
// Timestamps are signed 64-bit milliseconds since 1 January 1601 00:00 in
// local time, with the calendar rules of the Windows time conversions:
// years 1601 to 30827.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "settings/settings.h"

using ClockRam = std::array<unsigned char, 128>;

// Cells the host writes and reads.
namespace ClockCell {
inline constexpr int kSixtieths = 0x00;
inline constexpr int kSixths = 0x01;
inline constexpr int kSecondsUnits = 0x02;
inline constexpr int kMinutesUnits = 0x04;
inline constexpr int kHoursUnits = 0x06;
inline constexpr int kTimeFlags = 0x0A; // 1 half second, 2 alarm 2 on, 4 alarm 1 on, 8 PM
inline constexpr int kChime = 0x0E;
inline constexpr int kAnnounce = 0x0F;
inline constexpr int kAlarm1 = 0x24; // minutes units, tens, hours units, tens, set flag, -, flags
inline constexpr int kAlarm2 = 0x34;
inline constexpr int kDayUnits = 0x54;
inline constexpr int kMonthUnits = 0x56;
inline constexpr int kPowerState = 0x6F; // 8 mains off, plus 3 time confirmed
inline constexpr int kAlarmSounding = 0x7F;
inline constexpr int kChimeStage = 0x1B; // 13 the melody, 14 the strikes, 0 none
} // namespace ClockCell

// The power state cell: bit 8 the mains off, the low bits 3 once the time
// is confirmed (0 or 1 while the display blinks, a wiped or new clock).
inline constexpr unsigned char kMainsOffBit = 8;
inline constexpr unsigned char kTimeConfirmed = 3;
inline bool timeConfirmed(unsigned char powerState) {
    return (powerState & 3) == kTimeConfirmed;
}

// An alarm sounds (in its beeps or its pauses) or the chime plays: the
// clock will sound again within seconds.
inline bool soundComesSoon(const ClockRam& ram) {
    return (ram[ClockCell::kAlarmSounding] & 15) != 0 || ram[ClockCell::kChimeStage] != 0;
}

inline constexpr unsigned char kHalfSecondBit = 1;
inline constexpr unsigned char kAlarm2OnBit = 2;
inline constexpr unsigned char kAlarm1OnBit = 4;
inline constexpr unsigned char kPmBit = 8;

struct RamCellInfo {
    int address;
    std::u16string name;
};

// Every RAM cell in display order: the named cells first, then the others
// ascending as "Unknown, RAM %02X".
std::vector<RamCellInfo> buildRamCellList();

// The clock shows hours 1-12 with a PM flag; the program keeps 0-23.
int twelveHour(int hour);                   // 0-23 to 1-12
int hourFromTwelve(int hourIndex, bool pm); // hour list index 0-11 (1-12) and PM to 0-23
int twelveHourIndex(int hour);              // 0-23 to the hour list index 0-11

inline constexpr int64_t kMsPerDay = 86400000;

// A calendar time and its timestamp, with the Windows conversion's rules.
bool calendarFromMs(int64_t ms, CalendarTime& time);
bool msFromCalendar(const CalendarTime& time, int64_t& ms);

// The PC's local time now; 0 when it cannot be converted.
int64_t clockNowMs();

// The clock's time: the PC's time plus the offset, the offset held to what
// the calendar can show.
int64_t clockTimeMs(int64_t pcNowMs, int64_t offsetSeconds);

// The caller holds the engine's mutex for these three.
void writeClockTime(ClockRam& ram, int64_t localMs);
bool readClockTime(const ClockRam& ram, int64_t referenceMs, int64_t& localMs);
void writeClockAlarm(ClockRam& ram, int alarm, const AlarmSetting& setting);
// Alarm 1 or 2 as the clock holds it: minutes, hours with PM, on bit.
AlarmSetting readClockAlarm(const ClockRam& ram, int alarm);

// Both alarms, chime, announce and then the time (PC time plus the offset)
// into the clock's memory.
void writeTimeAndSettings(ClockRam& ram, const Settings& settings, int64_t pcNowMs);
