// A local timestamp from a calendar date and time, for tests.
#pragma once

#include "clock/clock_memory.h"

#include <gtest/gtest.h>

inline int64_t at(int year, int month, int day, int hour, int minute, int second, int ms) {
    int64_t result = 0;
    EXPECT_TRUE(msFromCalendar(CalendarTime{year, month, day, hour, minute, second, ms}, result));
    return result;
}
