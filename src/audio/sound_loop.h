// The audio thread's loop: the clock rendered in 480-sample blocks on one
// wall-clock reference for the whole run, whether the sound device plays,
// rests or is missing.
//
// Playing: the device asks for blocks and the pacer keeps the stream at
// most the queued buffers and a block ahead of the wall clock. After two
// seconds of exact silence the device is closed (resting) and the clock runs
// by the wall clock until it makes a sound, which opens the device again and
// is played first. A device that cannot be opened, or gives no buffer back
// for two seconds, is missing: the clock runs on by the wall clock and the
// device is tried again every two seconds. Because the reference never
// starts over, resting and waking move nothing: a stream that fell behind
// (a slow or stalled device) catches up while it rests, at most three
// seconds at a time (a suspended PC is not caught up beyond that).
//
// By the wall clock, the clock is brought up to it by whoever takes the
// engine's lock (the program's 200 ms tick, every command) and by the loop
// itself, which rests a second at a time: a thread that wakes ten times a
// second costs the PC more than the clock's emulation does. A sound found
// waiting wakes the loop to open the device; a press or hold of a button
// wakes it too, and for two seconds after that it looks every tenth of a
// second, so that what the button starts is heard as soon as while playing.
#pragma once

#include "audio/guarded_clock.h"
#include "audio/sound_stream.h"
#include "platform/sound_output.h"

#include <cstdint>
#include <functional>
#include <vector>

// The wall clock the loop runs by, and its ways to wait: a sleep, and a
// rest that wake ends early (true when it did).
struct WallClock {
    std::function<int64_t()> nowUs;
    std::function<void(int64_t us)> sleepUs;
    std::function<bool(int64_t us)> restUs;
    std::function<void()> wake;
};
// The performance counter, the thread's own sleep and a wake signal.
WallClock platformWallClock();

class SoundLoop final : public WallClockHook {
  public:
    // A missing device is tried again this often; a device that gives no
    // buffer back for this long is missing.
    static constexpr int64_t kRetryUs = 2000000;
    static constexpr int64_t kStalledUs = 2000000;
    static constexpr int kWaitMs = 50;
    // A backlog caught up by the wall clock: a device found stalled only
    // after two seconds, and a second more; beyond that (a suspended PC)
    // the host's resync puts the clock's time right.
    static constexpr int64_t kMostCatchUpSamples = 3 * StreamFormat::kSampleRate;
    // By the wall clock the loop rests this long; for a while after a wake,
    // this long.
    static constexpr int64_t kRestStepUs = 1000000;
    static constexpr int64_t kWatchfulStepUs = 100000;
    static constexpr int64_t kWatchfulForUs = 2000000;

    SoundLoop(GuardedClock& engine, SoundDevice& device, WallClock clock);
    ~SoundLoop();
    SoundLoop(const SoundLoop&) = delete;
    SoundLoop& operator=(const SoundLoop&) = delete;
    // Runs until the engine's running flag is false.
    void run();
    // The clock run by the wall clock: these are the hook the loop gives the
    // engine's lock while the device rests or is missing.

    // With the engine's lock held, while the loop runs the clock by the wall
    // clock: renders every block the wall clock says is due, and wakes the
    // loop when one of them is a sound for a resting device to play.
    void catchUp(VClock3::Clock& clock) override;
    // Ends the loop's rest (a press, the engine stopping); any thread.
    void wake() override { clock_.wake(); }

  private:
    enum class Mode { Playing, Resting, Missing };

    GuardedClock& engine_;
    SoundDevice& device_;
    WallClock clock_;
    StreamPacer pacer_;
    RestingStream resting_;
    std::vector<float> rendered_;
    RestingStream::Block block_{};
    bool soundComesSoon_ = false; // as the last block rendered found
    bool wakeForSound_ = false;   // resting, under the lock: a sound wakes the loop
    SoundDevice::Fill fill_;

    // Plays until the stream may rest (true) or the device stops taking
    // blocks or the engine stops (false).
    bool play();
    // Runs the clock by the wall clock until a sound waits for a resting
    // device, or a missing one is due to be tried at tryAtUs (true), or the
    // engine stops (false).
    bool runByWallClock(bool resting, int64_t tryAtUs);
    void renderBlock();
    void convertBlock();
    void fill(int16_t* samples);
    bool openDevice();
};
