// The one way into the emulated clock. The engine owns the board, the
// display reader, the output stage and the button release timers (the
// clock's parts), one mutex that guards them all, and the audio thread,
// which renders the clock in blocks of 480 samples (10 ms) and plays them,
// or, with no sound device, keeps the clock running at the same pace in
// silence.
//
// The parts are reachable only through lockClock, whose result holds the
// mutex for as long as it lives: `auto clock = engine.lockClock();
// clock->machine...`. Code that works on the parts takes them as
// `ClockParts&`, which says its caller holds the lock, and never takes it
// again. The audio thread takes it once per rendered block and never
// touches a window; nobody waits, sleeps or saves a file while holding it.
// While the sound device rests, the blocks the wall clock says are due are
// rendered by whoever takes the lock (see ClockParts::byWallClock), so that
// the clock is never read a rest step behind.
#pragma once

#include "audio/output_stage.h"
#include "emu/display_reader.h"
#include "emu/machine.h"
#include "emu/rom_set.h"
#include "platform/sound_output.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SoundLoop;

// Everything of the clock that the engine's mutex guards.
struct ClockParts {
    // A press of a clock button lasts 300 ms; a hold at least 250 ms, so
    // that the firmware's key scan sees it.
    static constexpr int kPressMs = 300;
    static constexpr uint64_t kMinimumHoldSteps = 250 * VClock3::Machine::kStepsPerSecond / 1000;

    VClock3::Machine machine;
    DisplayReader displayReader;
    OutputStage outputStage; // volume, clockVolume, hiss, makeUpVolume and their state
    std::array<uint64_t, kClockButtonCount> releaseAt{};
    std::array<uint64_t, kClockButtonCount> heldSince{};
    uint32_t heldMask = 0;
    // Lines pressed or held since buttonsSeen last looked.
    uint32_t pressedSinceSeen = 0;
    // While the sound device rests or is missing, the audio thread's loop
    // runs the clock by the wall clock: whoever takes the lock has it bring
    // the clock up to the wall clock first, so that nothing read is a rest
    // old, and the loop itself rests long. A press or hold wakes it, so that
    // what the button starts is heard as soon as while playing.
    SoundLoop* byWallClock = nullptr;
    bool pressedSinceWake = false;

    // Button lines.
    void pressButton(int index, int ms);
    void holdButton(int index, bool held);
    void releaseAllButtons();
    // The lines down now and those pressed since the last call, so that a
    // press the audio thread has already let go of is still seen once by
    // the user-interface thread's periodic look.
    uint32_t buttonsSeen();
    // Runs the clock for count samples, lets go of buttons whose time has
    // come and passes the block through the output stage.
    void render(float* out, int count);
};

// The board's resampler starts at the device's rate.
static_assert(VClock3::Machine::kDefaultOutputRateHz == SoundDevice::kSampleRate);

class AudioEngine {
  public:
    // The output format is the sound device's: blocks are its buffers.
    static constexpr int kBlockSamples = SoundDevice::kBufferSamples;
    static constexpr uint32_t kSampleRate = SoundDevice::kSampleRate;
    // How far a sound stream may run ahead of the wall clock: the device's
    // buffers in flight, and one block more for a late wake-up.
    static constexpr int kStreamAheadSamples = (SoundOutput::kBuffers + 1) * kBlockSamples;

    // The clock's parts with the mutex held for the object's lifetime.
    // A clock run by the wall clock is brought up to it as the lock is taken,
    // and its loop is woken as the lock is let go after a press.
    class LockedClock {
      public:
        ~LockedClock();
        LockedClock(const LockedClock&) = delete;
        LockedClock& operator=(const LockedClock&) = delete;
        ClockParts* operator->() const { return parts_; }
        ClockParts& operator*() const { return *parts_; }

      private:
        friend class AudioEngine;
        LockedClock(std::mutex& mutex, ClockParts& parts);
        std::unique_lock<std::mutex> lock_;
        ClockParts* parts_;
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
    // The device the audio thread plays through; none: the PC's own. Set
    // before start.
    SoundDevice* soundDevice = nullptr;
    // Whether the clock, as its memory says, is in the middle of something
    // that sounds again soon (an alarm sequence, a chime): the device then
    // stays open through its quiet seconds rather than rest and be opened
    // again every few seconds. Read with the mutex held (on the audio
    // thread, or while the device rests on whichever thread takes the
    // lock); set before start. None: the device rests after any two
    // silent seconds.
    std::function<bool(const VClock3::Machine& machine)> soundComesSoon;

    AudioEngine();
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    [[nodiscard]] LockedClock lockClock() { return LockedClock(mutex_, parts_); }

    // Runs the clock for count samples under the mutex (ClockParts::render);
    // whether a sound comes soon (soundComesSoon).
    bool renderBlock(float* out, int count);
    // Whether the clock's memory says a sound comes soon; with the lock held.
    bool soundComesSoonIn(const ClockParts& parts) const {
        return soundComesSoon && soundComesSoon(parts.machine);
    }

    // Starts the audio thread. Everything it uses is made here, before it
    // runs, so that once running it allocates nothing.
    void start();
    void stop();

    // One emulated second with the mains off, output dropped; before the
    // audio thread starts.
    void coldStart();

    // Installs a loaded ROM set under the mutex and connects the display
    // frames to the display reader.
    void installRoms(const RomSet& romSet);

  private:
    std::mutex mutex_;
    ClockParts parts_;
    std::thread thread_;
    SoundOutput platformOutput_;
    std::unique_ptr<SoundLoop> loop_;
    void threadMain();
};

// Lets a sound stream rest while the clock is quiet. After two seconds of
// blocks that are exactly silent the device is closed and the clock runs by
// the wall clock instead; the blocks rendered then go here. Silent ones
// before the first sound are dropped (the device would only have played
// them); from the first block that is not silent on, every block waits, in
// order, for the device, which is opened again. At most a second waits (a
// device that does not come back): the oldest block is let go for a new one.
// Every block's room is taken when the stream is made, none later.
class RestingStream {
  public:
    static constexpr int64_t kRestAfterSamples = 2 * AudioEngine::kSampleRate;
    static constexpr int kMostWaiting = AudioEngine::kSampleRate / AudioEngine::kBlockSamples;
    using Block = std::array<int16_t, AudioEngine::kBlockSamples>;

    RestingStream() : waiting_(kMostWaiting) {}

    // A block handed to the device while playing.
    void played(const Block& block);
    bool mayRest() const { return silentSamples_ >= kRestAfterSamples; }
    // The silence so far is a pause within a sound (an alarm's), not rest.
    void stayAwake() { silentSamples_ = 0; }

    // A block rendered while resting.
    void renderedWhileResting(const Block& block);
    bool soundWaiting() const { return count_ != 0; }
    // The next block waiting for the device, if any; the stream plays on.
    bool takeWaiting(Block& block);

  private:
    int64_t silentSamples_ = 0;
    std::vector<Block> waiting_; // a ring of kMostWaiting blocks
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

// Keeps a sound stream on the wall clock. The device asks for blocks when it
// is done with one, and some devices (a capture device, say) ask faster than
// they play: rendering whenever asked would run the emulated clock ahead of
// real time. A block may be rendered only while the stream, with that block,
// is no further ahead of the wall clock than the queued buffers and one block
// more; otherwise the audio thread waits. A device slower than real time
// makes the stream fall behind, which it does not catch up (the clock's time
// is kept by the host's resync).
class StreamPacer {
  public:
    StreamPacer(int queuedSamples, int sampleRate)
        : limitSamples_(queuedSamples), sampleRate_(sampleRate) {}

    void start(int64_t nowUs) {
        startUs_ = nowUs;
        renderedSamples_ = 0;
    }
    // Microseconds to wait before a block of count samples may be rendered.
    int64_t waitBeforeBlockUs(int64_t nowUs, int count) const {
        const int64_t aheadSamples = renderedSamples_ + count - limitSamples_;
        const int64_t dueUs = startUs_ + aheadSamples * 1000000 / sampleRate_;
        return dueUs > nowUs ? dueUs - nowUs : 0;
    }
    void rendered(int count) { renderedSamples_ += count; }
    // Samples the stream is behind the wall clock (negative: ahead).
    int64_t behindSamples(int64_t nowUs) const {
        return (nowUs - startUs_) * sampleRate_ / 1000000 - renderedSamples_;
    }
    // Lets count samples go unrendered (a backlog too long to catch up).
    void skip(int64_t count) { renderedSamples_ += count; }

  private:
    int64_t limitSamples_;
    int64_t sampleRate_;
    int64_t startUs_ = 0;
    int64_t renderedSamples_ = 0;
};
