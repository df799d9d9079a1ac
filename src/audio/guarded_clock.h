// The emulated clock behind the engine's one mutex, and what the audio
// thread tells of the sound device.
//
// The clock is reachable only through lockClock, whose result holds the
// mutex for as long as it lives: `auto clock = engine.lockClock();
// clock->press(...)`. Code that works on the clock takes it as
// `VClock3::Clock&`, which says its caller holds the lock, and never takes
// it again. The audio thread takes it once per rendered block and never
// touches a window; nobody waits, sleeps or saves a file while holding it.
// While the sound device rests, the blocks the wall clock says are due are
// rendered by whoever takes the lock (see WallClockHook), so that the clock
// is never read a rest step behind.
#pragma once

#include "audio/sound_stream.h"
#include "emu/voxclock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

// Whoever runs the clock by the wall clock while the sound device rests or
// is missing: the clock is brought up to the wall clock as the lock is
// taken, and the hook is woken as the lock is let go after a button press,
// so that what the press starts is heard as soon as while playing.
class WallClockHook {
  public:
    // With the lock held.
    virtual void catchUp(VClock3::Clock& clock) = 0;
    // Any thread.
    virtual void wake() = 0;

  protected:
    ~WallClockHook() = default;
};

class GuardedClock : public StreamFormat {
  public:
    // The clock with the mutex held for the object's lifetime.
    class LockedClock {
      public:
        ~LockedClock();
        LockedClock(const LockedClock&) = delete;
        LockedClock& operator=(const LockedClock&) = delete;
        VClock3::Clock* operator->() const { return &owner_->clock_; }
        VClock3::Clock& operator*() const { return owner_->clock_; }
        // From now on the clock is run by the wall clock through hook
        // (none: by the sound device again).
        void runByWallClock(WallClockHook* hook) { owner_->hook_ = hook; }
        void letGoOf(const WallClockHook* hook) {
            if (owner_->hook_ == hook) {
                owner_->hook_ = nullptr;
            }
        }

      private:
        friend class GuardedClock;
        explicit LockedClock(GuardedClock& owner);
        std::unique_lock<std::mutex> lock_;
        GuardedClock* owner_;
    };

    std::atomic<bool> running{false};
    std::atomic<bool> soundDeviceOpen{false};
    // The audio thread has tried to open the device (soundDeviceOpen tells
    // how that went).
    std::atomic<bool> soundDeviceTried{false};
    // The audio thread stopped on a failure (it could not get memory): the
    // clock no longer runs. The host tells the user.
    std::atomic<bool> audioFailed{false};

    // For tests: sees every block the audio thread hands to the device, as
    // 16-bit samples, on the audio thread. Set before start.
    std::function<void(const int16_t* samples, int count)> onDeviceBlock;
    // Whether the clock, as its memory says, is in the middle of something
    // that sounds again soon (an alarm sequence, a chime): the device then
    // stays open through its quiet seconds rather than rest and be opened
    // again every few seconds. Read with the mutex held (on the audio
    // thread, or while the device rests on whichever thread takes the
    // lock); set before start. None: the device rests after any two
    // silent seconds.
    std::function<bool(const VClock3::Clock& clock)> soundComesSoon;

    GuardedClock() = default;
    GuardedClock(const GuardedClock&) = delete;
    GuardedClock& operator=(const GuardedClock&) = delete;

    [[nodiscard]] LockedClock lockClock() { return LockedClock(*this); }

    // Renders count samples under the mutex; whether a sound comes soon.
    bool renderBlock(float* out, int count);
    // Whether the clock's memory says a sound comes soon; with the lock held.
    bool soundComesSoonIn(const VClock3::Clock& clock) const {
        return soundComesSoon && soundComesSoon(clock);
    }

  protected:
    ~GuardedClock() = default;

  private:
    std::mutex mutex_;
    VClock3::Clock clock_;
    WallClockHook* hook_ = nullptr;
};
