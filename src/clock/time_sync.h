// Keeping the emulated clock on the PC's time plus the user's offset, and
// following what the user sets with the clock's own buttons: the deciding
// halves of the main window's periodic tick, of Set time and date and of
// the time fields. The window code applies the results to its controls.
#pragma once

#include "clock/clock_memory.h"
#include "emu/machine.h"

#include <cstdint>
#include <string>

struct Settings;

struct TimeSyncState {
    bool syncPaused = false;      // the Experiments window is open
    bool buttonsTouched = false;  // Set Time or Set Calendar was down
    uint64_t resyncNotBefore = 0; // tick count, ms
    bool fieldsEdited = false;    // the user changed a time field
    int lastMinuteShown = -1;
};

// "7:05 PM": the 12-hour hour, two-digit minutes, AM or PM.
std::u16string formatClockTime(int hour, int minute);

inline constexpr uint64_t kAdoptDelayMs = 2500;

enum class ResyncResult { None, Rewritten, Adopted };

// What the resync saw: whether it ran this tick, the clock's time it found
// (when its memory held one) and the time it expected.
struct ResyncSeen {
    bool ran = false;
    bool found = false;
    int64_t clockMs = 0;
    int64_t expectedMs = 0;
};

// The tick's look at the clock's time, under the engine's mutex: buttons is the set
// of button lines down, nowTick the tick count, pcNowMs the PC's local time.
// A clock that drifted more than a second is rewritten; after the clock's
// Set buttons were used, a clock at least two whole seconds off is taken as
// the user's setting (the offset changes, following the PC stops).
ResyncResult resyncOrAdopt(TimeSyncState& state, Settings& settings, ClockRam& ram,
                           uint32_t buttons, uint64_t nowTick, int64_t pcNowMs,
                           ResyncSeen* seen = nullptr);

// What the tick reads of the clock's settings.
struct ClockReadout {
    AlarmSetting alarm1;
    AlarmSetting alarm2;
    int chime = 0;
    int announce = 0;
    unsigned char sounding = 0; // cell 0x7F
};
ClockReadout readClockSettings(const ClockRam& ram);

// After the tick's look: settings that follow the clock's own buttons. Alarms are
// not followed while followAlarms is false (a re-enable pending, or the
// sync paused), chime and announce not while followChimes is false.
struct FollowResult {
    bool alarm1Changed = false;
    bool alarm2Changed = false;
    bool chimesChanged = false;
};
FollowResult followClockSettings(const ClockReadout& readout, Settings& settings, bool followAlarms,
                                 bool followChimes);

// Set time and date from the five fields' selections.
struct TimeChoice {
    int hourIndex;  // 0-11: hour 1-12
    int minute;     // 0-59
    int pm;         // 0 AM, 1 PM
    int monthIndex; // 0-11
    int dayIndex;   // 0-30
};
struct SetTimeResult {
    bool ok = false;
    std::u16string message; // the status text (also the error)
    int64_t offsetSeconds = 0;
    int64_t targetMs = 0;
};
// clockMs is the clock's time now (PC time plus offset), pcNowMs the PC's.
SetTimeResult chooseTimeAndDate(const TimeChoice& choice, int64_t clockMs, int64_t pcNowMs);

// refreshTimeFields: whether the fields are to change, and to what.
struct TimeFields {
    int hourIndex, minute, pm, monthIndex, dayIndex;
};
bool timeFieldsToShow(TimeSyncState& state, int64_t clockMs, bool force, bool editing,
                      TimeFields& fields);

// The English month names, January to December.
extern const char16_t* const kMonthNames[12];
