#include "clock/time_jump.h"
#include "support/calendar.h"

#include <gtest/gtest.h>

namespace {

// When the computer is to be woken: the next start of an alarm's minute as
// the clock keeps time, in the PC's time.
TEST(TimeJump, NextAlarmInThePcsTime) {
    constexpr int64_t kHour = 3600;
    const struct {
        const char* name;
        AlarmSetting alarms[2];
        int64_t pcNow;
        int64_t offsetSeconds;
        int64_t expected; // 0: none
    } cases[] = {
        {"none on", {{7, 0, false}, {8, 0, false}}, at(2026, 12, 17, 6, 0, 0, 0), 0, 0},
        {"alarm 1 later today",
         {{7, 0, true}, {8, 0, false}},
         at(2026, 12, 17, 6, 0, 0, 0),
         0,
         at(2026, 12, 17, 7, 0, 0, 0)},
        {"the earlier of both",
         {{7, 0, true}, {6, 30, true}},
         at(2026, 12, 17, 6, 0, 0, 0),
         0,
         at(2026, 12, 17, 6, 30, 0, 0)},
        {"past today: tomorrow, across the year's end",
         {{7, 0, true}, {8, 0, false}},
         at(2026, 12, 31, 22, 15, 0, 0),
         0,
         at(2027, 1, 1, 7, 0, 0, 0)},
        {"alarm 2 across midnight",
         {{23, 0, false}, {0, 5, true}},
         at(2026, 12, 17, 23, 59, 0, 0),
         0,
         at(2026, 12, 18, 0, 5, 0, 0)},
        {"ringing this minute: tomorrow",
         {{7, 0, true}, {8, 0, false}},
         at(2026, 12, 17, 7, 0, 0, 0),
         0,
         at(2026, 12, 18, 7, 0, 0, 0)},
        // The clock an hour ahead of the PC rings at 7:00 by its own time:
        // 6:00 on the PC.
        {"clock an hour ahead",
         {{7, 0, true}, {8, 0, false}},
         at(2026, 12, 17, 5, 0, 0, 0),
         kHour,
         at(2026, 12, 17, 6, 0, 0, 0)},
        {"clock two hours behind, past midnight",
         {{1, 0, true}, {8, 0, false}},
         at(2026, 12, 17, 23, 30, 0, 0),
         -2 * kHour,
         at(2026, 12, 18, 3, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nextAlarmPcMs(c.alarms, c.pcNow, c.offsetSeconds), c.expected) << c.name;
    }
}

} // namespace
