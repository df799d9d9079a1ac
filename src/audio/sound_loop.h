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
#pragma once

#include "audio/audio_engine.h"
#include "platform/sound_output.h"

#include <cstdint>
#include <functional>
#include <vector>

// The wall clock the loop runs by, and its way to wait.
struct WallClock {
    std::function<int64_t()> nowUs;
    std::function<void(int64_t us)> sleepUs;
};
// The performance counter and the thread's own sleep.
WallClock platformWallClock();

class SoundLoop {
  public:
    // A missing device is tried again this often; a device that gives no
    // buffer back for this long is missing.
    static constexpr int64_t kRetryUs = 2000000;
    static constexpr int64_t kStalledUs = 2000000;
    static constexpr int kWaitMs = 50;
    // A backlog caught up by the wall clock: a device found stalled only
    // after two seconds, and a second more; beyond that (a suspended PC)
    // the host's resync puts the clock's time right.
    static constexpr int64_t kMostCatchUpSamples = 3 * AudioEngine::kSampleRate;

    SoundLoop(AudioEngine& engine, SoundDevice& device, WallClock clock);
    // Runs until the engine's running flag is false.
    void run();

  private:
    enum class Mode { Playing, Resting, Missing };

    AudioEngine& engine_;
    SoundDevice& device_;
    WallClock clock_;
    StreamPacer pacer_;
    RestingStream resting_;
    std::vector<float> rendered_;
    RestingStream::Block block_{};
    bool soundComesSoon_ = false; // as the last block rendered found
    SoundDevice::Fill fill_;

    // Plays until the stream may rest (true) or the device stops taking
    // blocks or the engine stops (false).
    bool play();
    // One 100 ms step without a device: what the wall clock says is due.
    void runByWallClock();
    void renderBlock();
    void fill(int16_t* samples);
    bool openDevice();
};
