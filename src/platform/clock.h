// Wall time for the few places that need it: the silent audio loop's pace.
#pragma once

#include <cstdint>

// A high-resolution monotonic counter and its ticks per second.
int64_t performanceCounter();
int64_t performanceFrequency();

// The PC's local calendar time now.
struct LocalTime {
    int year, month, day, hour, minute, second, milliseconds;
};
LocalTime localTimeNow();
