// The sound stream the clock is played as: its format (the sound device's),
// how it rests while the clock is quiet, and how it is kept on the wall
// clock. The audio thread's loop and the host driver, which runs the
// program in emulated time, share them.
#pragma once

#include "platform/sound_output.h"

#include <array>
#include <cstdint>
#include <vector>

// Blocks are the sound device's buffers, at its rate.
struct StreamFormat {
    static constexpr int kBlockSamples = SoundDevice::kBufferSamples;
    static constexpr uint32_t kSampleRate = SoundDevice::kSampleRate;
    // How far a sound stream may run ahead of the wall clock: the device's
    // buffers in flight, and one block more for a late wake-up.
    static constexpr int kStreamAheadSamples = (SoundOutput::kBuffers + 1) * kBlockSamples;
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
    static constexpr int64_t kRestAfterSamples = 2 * StreamFormat::kSampleRate;
    static constexpr int kMostWaiting = StreamFormat::kSampleRate / StreamFormat::kBlockSamples;
    using Block = std::array<int16_t, StreamFormat::kBlockSamples>;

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
