// The player of the emulated clock: the clock behind one mutex (see
// GuardedClock), and the audio thread, which renders it in blocks of 480
// samples (10 ms) and plays them, or, with no sound device, keeps the clock
// running at the same pace in silence (see SoundLoop). The engine knows
// nothing of what the clock does: no button, no display, no memory cell.
#pragma once

#include "audio/guarded_clock.h"
#include "audio/sound_loop.h"
#include "platform/sound_output.h"

#include <memory>
#include <thread>

// The board's resampler starts at the device's rate.
static_assert(VClock3::Machine::kDefaultOutputRateHz == SoundDevice::kSampleRate);

class AudioEngine : public GuardedClock {
  public:
    // The device the audio thread plays through; none: the PC's own. Set
    // before start.
    SoundDevice* soundDevice = nullptr;

    AudioEngine();
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Starts the audio thread. Everything it uses is made here, before it
    // runs, so that once running it allocates nothing.
    void start();
    void stop();

  private:
    std::thread thread_;
    SoundOutput platformOutput_;
    std::unique_ptr<SoundLoop> loop_;
    void threadMain();
};
