// Wall time for the few places that need it: the audio loops' pace, the
// host's delays and the PC's local time.
#pragma once

#include <cstdint>

// A high-resolution monotonic counter and its ticks per second.
int64_t performanceCounter();
int64_t performanceFrequency();

// Sleeps at least that long, giving the processor away: a wait shorter
// than the system's sleep step is rounded up to it, never spun or yielded
// (a yield comes straight back when nothing else runs).
void sleepAtLeastUs(int64_t us);

// Milliseconds since the system started, for the host's delays.
uint64_t tickCountMs();

// A calendar time: the PC's local time, and what the clock's timestamps
// convert to and from.
struct CalendarTime {
    int year, month, day, hour, minute, second, milliseconds;
};
// The PC's local calendar time now.
CalendarTime localTimeNow();
