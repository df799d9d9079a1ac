// A waitable timer that resumes a sleeping computer when an alarm is due,
// where Windows allows wake timers.
#pragma once

#include "ui/window_kit.h"

#include <cstdint>

class WakeTimer {
  public:
    WakeTimer() = default;
    WakeTimer(const WakeTimer&) = delete;
    WakeTimer& operator=(const WakeTimer&) = delete;
    ~WakeTimer();
    // Sets the timer for that PC local time (a clock timestamp), or cancels
    // it for 0. False when the system will not wake for it.
    bool set(int64_t localMs);

  private:
    HANDLE timer_ = nullptr;
};
