// Wall time for the few places that need it: the audio loops' pace, the
// host's delays and the PC's local time.
#pragma once

#include <cstdint>
#include <memory>

// A high-resolution monotonic counter and its ticks per second.
int64_t performanceCounter();
int64_t performanceFrequency();

// Sleeps at least that long, giving the processor away: a wait shorter
// than the system's sleep step is rounded up to it, never spun or yielded
// (a yield comes straight back when nothing else runs).
void sleepAtLeastUs(int64_t us);

// A wait that another thread can end early: the audio thread rests on it
// while the clock runs by the wall clock, and a press of a button, a sound
// found waiting or the engine's stop ends the rest. Set while nobody waits,
// it ends the next wait at once.
class WakeSignal {
  public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // Waits at most us (rounded up to the system's step, never spun); true
    // when the signal ended it (and is cleared), false when the time ran out.
    bool waitUs(int64_t us);
    void set();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Milliseconds since the system started, for the host's delays.
uint64_t tickCountMs();

// A calendar time: the PC's local time, and what the clock's timestamps
// convert to and from.
struct CalendarTime {
    int year, month, day, hour, minute, second, milliseconds;
};
// The PC's local calendar time now.
CalendarTime localTimeNow();
