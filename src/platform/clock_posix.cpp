/*
 * Builds the clock functions on the C++ standard library. The counter and the tick count come from
 * the steady clock, so setting the PC's date does not move them; the calendar time comes from the
 * system clock. A WakeSignal holds a flag that set raises and a wait uses up.
 */
#include "platform/clock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

int64_t performanceCounter() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The counter counts nanoseconds, so a difference of 2500000 over this is 0.0025 seconds.
int64_t performanceFrequency() {
    return 1000000000;
}

#include <ctime>

void sleepAtLeastUs(int64_t us) {
    std::this_thread::sleep_for(std::chrono::microseconds(us));
}

struct WakeSignal::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool set = false;
};

WakeSignal::WakeSignal() : state_(std::make_unique<State>()) {}
WakeSignal::~WakeSignal() = default;

bool WakeSignal::waitUs(int64_t us) {
    std::unique_lock<std::mutex> lock(state_->mutex);
    // The flag is tested before sleeping, so a set that came earlier ends the wait at once.
    const bool woken = state_->changed.wait_for(lock, std::chrono::microseconds(us),
                                                [this] { return state_->set; });
    // Cleared under the lock; several sets before one wait count as one.
    state_->set = false;
    return woken;
}

void WakeSignal::set() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->set = true;
    }
    state_->changed.notify_one();
}

uint64_t tickCountMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

CalendarTime localTimeNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    return CalendarTime{local.tm_year + 1900,
                        local.tm_mon + 1,
                        local.tm_mday,
                        local.tm_hour,
                        local.tm_min,
                        local.tm_sec,
                        static_cast<int>(ms.count())};
}
