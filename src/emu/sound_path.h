// The board's sound path: from the speech chip's DAC and the beeper line
// to the output samples.
//
//   in   the speech samples of a stretch of core steps, each with its
//        step (a resting chip's only counted), and the R10 changes, each
//        with its step
//   out  output samples at the output rate (the PC sound device's),
//        before the output stage
//
// The speech is resampled by area: an output sample spans `ratio` speech
// samples, and where a speech sample starts inside it the two are weighted
// by the parts they cover; the speech samples waiting are trimmed to 8,
// which bounds the latency. The beeper's share of an output sample is the
// fraction of the steps since the last one with R10 high. Both are mixed at
// a quarter of full scale. Any speech sample but the idle chip's, or any
// beep, counts as talking. The clock's volume slider, its amplifier and the
// PC volume are the output stage's, not modelled here.
//
// A stretch's output samples are made after the core has run it, by one of
// three paths that give the same samples bit for bit: quiet (the idle chip
// and a silent beeper: the samples repeat and only the queue's length is
// counted), spoken (the beeper silent) and beeping.
#pragma once

#include "emu/speech_chip.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace VClock3 {

// Time on the board, in core steps (the machine gives these their public
// names): 375000 an emulated second, a speech sample every 80 speech clocks,
// the speech clock at most 3840000 Hz, and the run loop's stretches at most
// a 10 ms block, which size the buffers here.
inline constexpr uint32_t kBoardStepsPerSecond = 375000;
inline constexpr uint32_t kClocksPerSpeechSample = 80;
inline constexpr uint32_t kFastestSpeechClockHz = 3840000;
inline constexpr uint32_t kLongestStretchSteps = 3750; // at most 625 writes

// The speech accumulator gains the speech clock each core step and yields a
// speech sample per 375000 x 80.
inline constexpr uint32_t kSpeechSampleThreshold = kBoardStepsPerSecond * kClocksPerSpeechSample;

// Steps until the accumulator, gaining the speech clock each step, reaches
// the threshold of the next speech sample.
inline uint32_t stepsToSpeech(uint32_t accumulator, uint32_t clock) {
    return (kSpeechSampleThreshold - accumulator + clock - 1) / clock;
}

// The speech samples of the running stretch, with their steps, waiting for
// the output samples around them. While the chip rests (every sample its
// idle value) they are only counted, from the step and the accumulator
// before the first, until they are spelled out.
struct StretchSpeech {
    struct Sample {
        uint64_t cycle;
        int16_t value;
    };
    // Worked out in 64 bits: the product overflows a 32-bit size_t.
    static constexpr std::size_t kCapacity =
        static_cast<std::size_t>(uint64_t{kLongestStretchSteps} * kFastestSpeechClockHz /
                                     (uint64_t{kBoardStepsPerSecond} * kClocksPerSpeechSample) +
                                 2);
    static_assert(kCapacity == 482, "a stretch's speech samples at the fastest clock");
    std::array<Sample, kCapacity> made{};
    std::size_t count = 0;
    uint32_t resting = 0;
    uint64_t restingFrom = 0;
    uint32_t restingAccumulator = 0;

    // The resting samples counted so far, kept with their steps like any
    // other (they come first: nothing is kept while the chip rests).
    void spellOutResting(uint32_t clockHz);
};

class SoundPath {
  public:
    static constexpr std::size_t kQueueCapacity = 1024; // far above what the trim leaves

    SoundPath();
    SoundPath(const SoundPath&) = delete;
    SoundPath& operator=(const SoundPath&) = delete;

    uint32_t outputRateHz = 48000;
    uint32_t outputAccumulator = 0;
    uint32_t beeperSum = 0;   // steps with R10 high, counted up to beeperSince
    uint32_t beeperCount = 0; // steps in the output sample just taken
    uint64_t beeperSince = 0;
    uint64_t beeperCountFrom = 0;
    float ratio = 1.0f / 6.0f;
    float reciprocal = 6.0f;
    float heldValue = 0.0f;
    float phase = 0.0f;
    float lastTaken = 0.0f;
    float speechWeight = 0.25f;
    float beeperWeight = 0.25f;
    uint32_t idleRun = 0;

    // Filled by the board as the chip speaks, emptied by makeOutputs.
    StretchSpeech speech;

    // The speech chip's clock and the output rate: the ratio follows at
    // once; the queue and the phase carry on.
    void setRates(uint32_t speechClockHz, uint32_t outputRateHz);
    // Empties the queue but for one 0.0 and clears the resampler's history.
    void resetQueue();
    std::size_t queuedSamples() const { return queueCount_; }

    // A run of the board starts at step `now`.
    void startRun(uint64_t now) { outputAt_ = now; }
    // The steps from where the output samples left off to the `count`-th
    // output sample from there.
    uint64_t stepsToOutputs(int count) const {
        return (static_cast<uint64_t>(count) * kBoardStepsPerSecond - outputAccumulator +
                outputRateHz - 1) /
               outputRateHz;
    }

    // R10 changed to `level` at step `cycle`: counted when the output
    // samples are made. A stretch holds at most one write an instruction,
    // far below the log's room; a full log (writes outside a run, without
    // end) is counted at once.
    void logBeeper(uint64_t cycle, uint32_t level) {
        if (beeperLogCount_ == beeperLog_.size()) {
            countFullLog(cycle);
        }
        beeperLog_[beeperLogCount_++] = BeeperChange{cycle, level};
    }
    // The beeper's steps high up to (not including) step `upTo`.
    void countBeeperTo(uint64_t upTo);
    // The same, out of the board's line writes, which a full log never
    // reaches in a run.
    void countFullLog(uint64_t upTo);

    // The output samples of the stretch that ends at step `now`, into
    // out[produced] on; `produced` moves on by their number. The stretch's
    // speech samples are taken.
    void makeOutputs(uint64_t now, float* out, int& produced);

  private:
    // A stretch's output samples: the k-th (from 1) falls after
    // ceil((k * S - acc) / R) steps, S steps a second and R samples a second.
    struct StretchOutputs {
        uint64_t from;
        uint32_t accumulator;
        uint32_t rate;
        uint32_t samples;
        uint64_t cycle(uint32_t k) const {
            return from + (uint64_t{k} * kBoardStepsPerSecond - accumulator + rate - 1) / rate;
        }
    };
    // The steps every path starts with.
    StretchOutputs stretchOutputs(uint64_t now);

    // The resampler over one stretch's output samples: its queue's place,
    // its phase, the samples held and taken, and the run of idle samples
    // taken, in a local (stores to the output block could otherwise be
    // taken to change them), taken from the path and put back whole.
    struct Resampler {
        float* queue;
        std::size_t head;
        std::size_t count;
        float phase;
        float held;
        float taken;
        float step;
        float inverse;
        uint32_t idleRun;
        uint32_t idleLimit;
        void push(float sample);
        void take(int16_t sample);
        float next();
        float across();
    };
    Resampler resampler();
    void keep(const Resampler& r);
    // The kept speech samples from `pushed` on whose steps are up to
    // `cycle`, into the queue.
    void takeSpeechTo(Resampler& r, uint64_t cycle, std::size_t& pushed);
    // The rest of the stretch's speech into the queue, and the resampler
    // put back.
    void finishSpeech(Resampler& r, std::size_t pushed);
    // The run of idle speech samples is counted up to a second of them.
    uint32_t idleRunLimit() const { return speechClockHz_ / kClocksPerSpeechSample; }

    // What the idle chip says, as the resampler's queue holds it.
    static constexpr float kIdleSpeech =
        static_cast<float>(SpeechChip::kIdleSample) * (1.0f / 32768.0f);

    // The three paths, and which a stretch takes. Each makes the output samples of the stretch that
    // ends at `now` into out[produced] on, and moves `produced` on by them.
    void quietOutputs(uint64_t now, float* out, int& produced);
    void spokenOutputs(uint64_t now, float* out, int& produced);
    void beepingOutputs(uint64_t now, float* out, int& produced);
    bool quietStretch() const;
    // The steps the quiet and spoken paths end with: the block moves on by
    // the samples made, and the beeper is counted from the last one's step
    // (the beeping path counts it through its samples and ends where its
    // count did).
    void outputsMade(const StretchOutputs& outputs, int& produced);

    // The quiet path's steps: the samples, in which the edges (the output
    // samples that cross a speech sample's edge) fall into a period that
    // repeats; then the queue's length after the edges have taken from it.
    struct QuietEdges {
        std::size_t count = 0;
        std::size_t periodicFrom = SIZE_MAX; // the first edge of the repeated period
        uint32_t period = 0;                 // its output samples, one edge each
        float phase = 0.0f;                  // at the stretch's end
    };
    [[gnu::always_inline]] QuietEdges quietSamples(uint32_t samples, float* block);
    [[gnu::always_inline]] float repeatPeriod(float* block, uint32_t start, uint32_t from,
                                              uint32_t samples, std::size_t& edges,
                                              float afterEdge);
    // After `repeat` edges of the repeated period the output samples have
    // moved on by whole steps and the resting chip by `restingStep` whole
    // samples; `repeat` 0: no such run within the history kept.
    struct QuietRepeat {
        std::size_t repeat = 0;
        uint32_t restingStep = 0;
    };
    [[gnu::always_inline]] QuietRepeat quietRepeat(const QuietEdges& edges, uint32_t rate) const;
    [[gnu::always_inline]] std::size_t quietQueueLength(const StretchOutputs& outputs,
                                                        const QuietEdges& edges);
    [[gnu::always_inline]] void keepQuiet(std::size_t count);

    // The output samples of a quiet stretch that cross a speech sample's
    // edge: at most every one of them, up to this output rate (above it,
    // quiet stretches take the general path).
    static constexpr uint32_t kQuietOutputRateLimit = 192000;
    std::array<uint32_t, static_cast<std::size_t>(uint64_t{kLongestStretchSteps} *
                                                      kQuietOutputRateLimit / kBoardStepsPerSecond +
                                                  2)>
        speechEdges_{};
    // The edges a quiet stretch looks back over for its queue's length to
    // repeat (8 at the normal speech clock and 48 kHz).
    static constexpr std::size_t kEdgeHistory = 17;

    // The held samples between two edges of the resampler: from the phase
    // an edge leaves, `held` samples, then the next edge at `edgeAt`.
    // The phase and the step are kept as their bits.
    struct RunOfHeld {
        static constexpr uint32_t kNone = 0xFFFFFFFF; // a NaN: no phase
        uint32_t step = 0;
        uint32_t from = kNone;
        uint32_t held = 0;
        float edgeAt = 0.0f;
    };
    RunOfHeld runOfHeld_;
    static constexpr uint32_t kRunFill = 8;

    // R10 changes in the running stretch, counted into beeperSum as the
    // output samples are made.
    struct BeeperChange {
        uint64_t cycle;
        uint32_t level;
    };
    std::array<BeeperChange, 1024> beeperLog_{};
    std::size_t beeperLogCount_ = 0;
    std::size_t beeperLogRead_ = 0;
    uint32_t beeperCounted_ = 0; // the level the sums have counted up to beeperSince
    // The beeper silent, and no change of it waiting to be counted.
    bool beeperSilent() const {
        return beeperLogCount_ == 0 && beeperCounted_ == 0 && beeperSum == 0;
    }

    uint32_t speechClockHz_ = 640000;
    uint64_t outputAt_ = 0; // the step outputAccumulator has counted up to
    std::array<float, kQueueCapacity> queue_{};
    std::size_t queueHead_ = 0;
    std::size_t queueCount_ = 0;
    // The queue holds the idle value alone, as a quiet stretch leaves it:
    // the next need not look.
    bool queueIdle_ = false;
};

// Inline: the run loop calls these once a stretch, on its hot path.

inline void StretchSpeech::spellOutResting(uint32_t clockHz) {
    uint32_t accumulator = restingAccumulator;
    uint64_t at = restingFrom;
    for (uint32_t i = 0; i < resting; ++i) {
        const uint32_t steps = stepsToSpeech(accumulator, clockHz);
        at += steps;
        accumulator += clockHz * steps - kSpeechSampleThreshold;
        made[count++] = Sample{at, SpeechChip::kIdleSample};
    }
    resting = 0;
}

// One way for every stretch: by the path its sounds allow, then its speech
// samples are taken.
inline void SoundPath::makeOutputs(uint64_t now, float* out, int& produced) {
    if (quietStretch()) {
        quietOutputs(now, out, produced);
    } else {
        speech.spellOutResting(speechClockHz_);
        if (beeperSilent()) {
            spokenOutputs(now, out, produced);
        } else {
            beepingOutputs(now, out, produced);
        }
    }
    speech.count = 0;
    speech.resting = 0;
}

// From the log of R10 changes: a change at step c sounds from step c on.
inline void SoundPath::countBeeperTo(uint64_t upTo) {
    while (beeperLogRead_ < beeperLogCount_ && beeperLog_[beeperLogRead_].cycle < upTo) {
        const BeeperChange& change = beeperLog_[beeperLogRead_++];
        beeperSum += beeperCounted_ * static_cast<uint32_t>(change.cycle - beeperSince);
        beeperSince = change.cycle;
        beeperCounted_ = change.level;
    }
    if (beeperLogRead_ == beeperLogCount_) {
        beeperLogRead_ = beeperLogCount_ = 0;
    }
    beeperSum += beeperCounted_ * static_cast<uint32_t>(upTo - beeperSince);
    beeperSince = upTo;
}

// A stretch in which the chip said only its idle value and the beeper was
// silent, after which the resampler holds nothing else: every output
// sample is the idle value, weighted by where the speech samples' edges
// fall, whatever the queue's length. Only that length is counted, by the
// order of the speech samples and the output samples that take them.
inline bool SoundPath::quietStretch() const {
    // Asked in the order that fails soonest: a beeping stretch mostly leaves
    // R10 changes in the log, a spoken one a held sample not idle.
    if (beeperLogCount_ != 0 || heldValue != kIdleSpeech || !beeperSilent() ||
        lastTaken != kIdleSpeech || outputRateHz > kQuietOutputRateLimit) {
        return false;
    }
    for (std::size_t i = 0; i < speech.count; ++i) {
        if (speech.made[i].value != SpeechChip::kIdleSample) {
            return false;
        }
    }
    if (queueIdle_) {
        return true;
    }
    for (std::size_t i = 0; i < queueCount_; ++i) {
        if (queue_[(queueHead_ + i) % kQueueCapacity] != kIdleSpeech) {
            return false;
        }
    }
    return true;
}

} // namespace VClock3
