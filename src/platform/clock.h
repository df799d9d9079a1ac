// Wall time for the few places that need it: the audio loops' pace, the
// host's delays and the PC's local time.
#pragma once

#include <cstdint>

// A high-resolution monotonic counter and its ticks per second.
int64_t performanceCounter();
int64_t performanceFrequency();

// Milliseconds since the system started, for the host's delays.
uint64_t tickCountMs();

// The PC's local calendar time now.
struct LocalTime {
    int year, month, day, hour, minute, second, milliseconds;
};
LocalTime localTimeNow();
