// The board's sound path, a stretch of core steps at a time: the speech
// chip's samples resampled to the output rate by area, with the beeper
// line's share mixed in, by the quiet, spoken or beeping path (see
// sound_path.h), each giving the samples a step-by-step run would.
#include "emu/sound_path.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace VClock3 {

// ------------------------------------------------------------- resampler

// The resampler, taken from the path for a stretch's output samples.
inline SoundPath::Resampler SoundPath::resampler() {
    return Resampler{queue_.data(), queueHead_, queueCount_, phase,   heldValue,
                     lastTaken,     ratio,      reciprocal,  idleRun, idleRunLimit()};
}

inline void SoundPath::keep(const Resampler& r) {
    queueHead_ = r.head;
    queueCount_ = r.count;
    phase = r.phase;
    heldValue = r.held;
    lastTaken = r.taken;
    idleRun = r.idleRun;
    queueIdle_ = false;
}

// A sample into the queue.
inline void SoundPath::Resampler::push(float sample) {
    if (count == kQueueCapacity) {
        // Only an output rate far below the speech rate gets here: the
        // oldest sample would be trimmed at the next boundary anyway.
        head = (head + 1) % kQueueCapacity;
        --count;
    }
    queue[(head + count) % kQueueCapacity] = sample;
    ++count;
}

// A speech sample into the queue, counted in the run of idle samples.
inline void SoundPath::Resampler::take(int16_t sample) {
    push(static_cast<float>(sample) * (1.0f / 32768.0f));
    if (sample != SpeechChip::kIdleSample) {
        idleRun = 0;
    } else if (idleRun < idleLimit) {
        ++idleRun;
    }
}

// The next output sample of the speech. It is area-weighted: an output
// sample spans `step` input samples; where an input boundary falls inside
// it, the old and new input samples are weighted by the parts they cover.
// The trim keeps the latency at most eight input samples.
inline float SoundPath::Resampler::next() {
    phase += step;
    if (phase <= 1.0f) {
        return held;
    }
    return across();
}

// An output sample across which the next speech sample starts; `phase` has
// already been advanced past 1.
inline float SoundPath::Resampler::across() {
    phase -= 1.0f;
    if (count != 0) {
        taken = queue[head];
        head = (head + 1) % kQueueCapacity;
        --count;
        while (count > 8) {
            head = (head + 1) % kQueueCapacity;
            --count;
        }
    }
    const float speech = ((step - phase) * held + phase * taken) * inverse;
    held = taken;
    return speech;
}

inline void SoundPath::takeSpeechTo(Resampler& r, uint64_t cycle, std::size_t& pushed) {
    for (; pushed < speech.count && speech.made[pushed].cycle <= cycle; ++pushed) {
        r.take(speech.made[pushed].value);
    }
}

inline void SoundPath::finishSpeech(Resampler& r, std::size_t pushed) {
    takeSpeechTo(r, UINT64_MAX, pushed);
    keep(r);
}

// ------------------------------------------------------------ the path

SoundPath::SoundPath() {
    resetQueue();
}

void SoundPath::setRates(uint32_t speechClockHz, uint32_t outputHz) {
    speechClockHz_ = speechClockHz;
    outputRateHz = outputHz;
    ratio = static_cast<float>(speechClockHz / 80.0) / static_cast<float>(outputRateHz);
    reciprocal = 1.0f / ratio;
}

void SoundPath::resetQueue() {
    queueHead_ = 0;
    queueCount_ = 0;
    heldValue = 0.0f;
    phase = 0.0f;
    lastTaken = 0.0f;
    Resampler r = resampler();
    r.push(0.0f);
    keep(r);
}

void SoundPath::countFullLog(uint64_t upTo) {
    countBeeperTo(upTo);
}

// ------------------------------------------------------------ the stretch

// The stretch's output samples not made yet: how many, counted from the
// step and the accumulator where the last left off; the accumulator is left
// at the stretch's end.
inline SoundPath::StretchOutputs SoundPath::stretchOutputs(uint64_t now) {
    StretchOutputs outputs{outputAt_, outputAccumulator, outputRateHz, 0};
    const uint64_t reach =
        outputAccumulator + uint64_t{outputRateHz} * static_cast<uint32_t>(now - outputAt_);
    outputs.samples = static_cast<uint32_t>(reach / kBoardStepsPerSecond);
    outputAccumulator =
        static_cast<uint32_t>(reach - uint64_t{outputs.samples} * kBoardStepsPerSecond);
    outputAt_ = now;
    return outputs;
}

inline void SoundPath::outputsMade(const StretchOutputs& outputs, int& produced) {
    if (outputs.samples != 0) {
        produced += static_cast<int>(outputs.samples);
        beeperSince = beeperCountFrom = outputs.cycle(outputs.samples);
    }
}

// ---------------------------------------------------------- beeping path

// The output samples of a stretch in which the beeper sounds: each the
// resampled speech plus the beeper's share, the fraction of the steps since
// the last output sample with R10 high (any beep counts as talking), made
// after the speech samples of its step and before.
void SoundPath::beepingOutputs(uint64_t now, float* out, int& produced) {
    const StretchOutputs outputs = stretchOutputs(now);
    float* const block = out + produced;
    // Kept in locals through the loop: the stores to `block` could
    // otherwise be taken to change them.
    uint32_t sum = beeperSum;
    uint64_t since = beeperSince;
    uint64_t countFrom = beeperCountFrom;
    uint32_t level = beeperCounted_;
    const float speechShare = speechWeight;
    const float beeperShare = beeperWeight;
    Resampler r = resampler();
    std::size_t pushed = 0;
    for (uint32_t i = 0; i < outputs.samples; ++i) {
        const uint64_t at = outputs.cycle(i + 1);
        takeSpeechTo(r, at, pushed);
        if (beeperLogRead_ < beeperLogCount_ && beeperLog_[beeperLogRead_].cycle < at) {
            beeperSum = sum;
            beeperSince = since;
            countBeeperTo(at);
            sum = beeperSum;
            level = beeperCounted_;
        } else {
            sum += level * static_cast<uint32_t>(at - since);
        }
        since = at;
        const auto count = static_cast<uint32_t>(at - countFrom);
        countFrom = at;
        float beep = 0.0f;
        if (count != 0) {
            beep = static_cast<float>(sum) / static_cast<float>(count);
        }
        sum = 0;
        if (beep > 0.0f) {
            r.idleRun = 0;
        }
        block[i] = r.next() * speechShare + beep * beeperShare;
    }
    finishSpeech(r, pushed);
    produced += static_cast<int>(outputs.samples);
    beeperSum = sum;
    beeperSince = since;
    beeperCountFrom = countFrom;
    beeperCount = 0;
}

// ----------------------------------------------------------- spoken path

// The output samples of a stretch with the beeper silent all through it:
// the speech alone, as beepingOutputs makes it without the beeper's share
// (which is +0), a speech sample's value held across the output samples
// inside it. A speech sample only matters to the output sample that next
// crosses a speech sample's edge and takes from the queue, so each goes
// into the queue just before that one.
void SoundPath::spokenOutputs(uint64_t now, float* out, int& produced) {
    const StretchOutputs outputs = stretchOutputs(now);
    const uint32_t samples = outputs.samples;
    const float quiet = 0.0f * beeperWeight;
    const float weight = speechWeight;
    Resampler r = resampler();
    float held = r.held * weight + quiet;
    std::size_t pushed = 0;
    float* const block = out + produced;
    // The run of held samples after an edge depends only on the phase the
    // edge left and the step: the last run seen is kept, and a run from the
    // same phase is written whole, with the phase its edge reaches. The
    // phases are compared bit for bit; a run kept for another step is taken
    // for none (no phase has a NaN's bits).
    RunOfHeld run = runOfHeld_;
    if (run.step != std::bit_cast<uint32_t>(r.step)) {
        run.from = RunOfHeld::kNone;
    }
    uint32_t runStart = UINT32_MAX; // where a run from an edge began
    uint32_t runFrom = 0;
    uint32_t i = 0;
    while (i < samples) {
        if (std::bit_cast<uint32_t>(r.phase) == run.from && i + run.held < samples) {
            if (run.held <= kRunFill && i + kRunFill <= samples) {
                float* const to = block + i;
                for (uint32_t k = 0; k < kRunFill; ++k) {
                    to[k] = held; // those past the run are written again below
                }
            } else {
                std::fill_n(block + i, run.held, held);
            }
            i += run.held;
            r.phase = run.edgeAt;
            runStart = UINT32_MAX;
        } else {
            r.phase += r.step;
            if (r.phase <= 1.0f) {
                block[i++] = held;
                continue;
            }
            if (runStart != UINT32_MAX) {
                run = RunOfHeld{std::bit_cast<uint32_t>(r.step), runFrom, i - runStart, r.phase};
            }
        }
        takeSpeechTo(r, outputs.cycle(i + 1), pushed);
        block[i] = r.across() * weight + quiet;
        held = r.held * weight + quiet;
        ++i;
        runStart = i;
        runFrom = std::bit_cast<uint32_t>(r.phase);
    }
    runOfHeld_ = run;
    finishSpeech(r, pushed);
    outputsMade(outputs, produced);
}

// ------------------------------------------------------------ quiet path

// The quiet stretch's samples from `from` on, the period [start, from)
// repeated: copied in doubling runs; the edges at the end of each period,
// after each of which the phase is `afterEdge`. Returns the phase at the
// stretch's end.
inline float SoundPath::repeatPeriod(float* block, uint32_t start, uint32_t from, uint32_t samples,
                                     std::size_t& edges, float afterEdge) {
    const uint32_t period = from - start;
    for (uint32_t i = from; i < samples;) {
        const uint32_t count = std::min(i - start, samples - i);
        std::memcpy(block + i, block + start, count * sizeof(float));
        i += count;
    }
    uint32_t lastEdge = from - 1;
    for (; lastEdge + period < samples; lastEdge += period) {
        speechEdges_[edges++] = lastEdge + period;
    }
    float at = afterEdge;
    for (uint32_t i = lastEdge + 1; i < samples; ++i) {
        at += ratio;
    }
    return at;
}

// The quiet stretch's samples, and where its edges fall: once the phase
// after an edge is what it was after the last, every sample from there
// repeats the period between them.
inline SoundPath::QuietEdges SoundPath::quietSamples(uint32_t samples, float* block) {
    const float quiet = 0.0f * beeperWeight;
    const float held = kIdleSpeech * speechWeight + quiet;
    const float step = ratio;
    const float inverse = reciprocal;
    const float weight = speechWeight;
    float at = phase;
    std::size_t edges = 0;
    uint32_t lastEdge = UINT32_MAX;
    float lastPhase = 0.0f;
    QuietEdges found;
    for (uint32_t i = 0; i < samples; ++i) {
        at += step;
        if (at <= 1.0f) {
            block[i] = held;
            continue;
        }
        at -= 1.0f;
        block[i] = ((step - at) * kIdleSpeech + at * kIdleSpeech) * inverse * weight + quiet;
        speechEdges_[edges++] = i;
        if (lastEdge != UINT32_MAX && std::memcmp(&at, &lastPhase, sizeof at) == 0) {
            found.periodicFrom = edges - 1;
            found.period = i - lastEdge;
            at = repeatPeriod(block, lastEdge + 1, i + 1, samples, edges, at);
            break;
        }
        lastEdge = i;
        lastPhase = at;
    }
    found.count = edges;
    found.phase = at;
    return found;
}

// Over the repeated period the edges fall every `period` samples: the
// fewest periods after which the output samples have moved on by whole
// steps and the resting chip by whole samples. Only a stretch whose speech
// is all counted, not kept, repeats so.
inline SoundPath::QuietRepeat SoundPath::quietRepeat(const QuietEdges& edges, uint32_t rate) const {
    QuietRepeat found;
    if (edges.periodicFrom == SIZE_MAX || speech.count != 0) {
        return found;
    }
    const uint64_t speechClock = speechClockHz_;
    for (std::size_t k = 1; k < kEdgeHistory && found.repeat == 0; ++k) {
        const uint64_t steps = uint64_t{edges.period} * k * kBoardStepsPerSecond;
        const uint64_t clocks = steps / rate * speechClock;
        if (steps % rate == 0 && clocks % kSpeechSampleThreshold == 0) {
            found.repeat = k;
            found.restingStep = static_cast<uint32_t>(clocks / kSpeechSampleThreshold);
        }
    }
    return found;
}

// The queue's length: each output sample across a speech sample's edge
// takes one, after the speech samples of its step and before are in. The
// resting chip's samples, counted, come before the ones kept. Once the
// length is what it was `repeat` edges before, with the resting chip moved
// on by `restingStep`, every later run of `repeat` edges repeats it, and
// only the samples counted move on.
inline std::size_t SoundPath::quietQueueLength(const StretchOutputs& outputs,
                                               const QuietEdges& edges) {
    std::size_t count = queueCount_;
    std::size_t pushed = 0;
    const uint32_t resting = speech.resting;
    const uint64_t restingFrom = speech.restingFrom;
    const uint64_t restingAccumulator = speech.restingAccumulator;
    const uint64_t speechClock = speechClockHz_;
    uint32_t restingPushed = 0;
    QuietRepeat repeat = quietRepeat(edges, outputs.rate);
    std::array<std::size_t, kEdgeHistory> countAt;
    std::array<uint32_t, kEdgeHistory> restingAt;
    for (std::size_t e = 0; e < edges.count; ++e) {
        const uint64_t cycle = outputs.cycle(speechEdges_[e] + 1);
        if (restingPushed < resting) {
            // The resting samples at steps up to this one.
            const uint64_t reach = restingAccumulator + speechClock * (cycle - restingFrom);
            const uint64_t by = std::min<uint64_t>(reach / kSpeechSampleThreshold, resting);
            count = std::min<std::size_t>(count + (by - restingPushed), kQueueCapacity);
            restingPushed = static_cast<uint32_t>(by);
        }
        for (; pushed < speech.count && speech.made[pushed].cycle <= cycle; ++pushed) {
            count = count < kQueueCapacity ? count + 1 : count;
        }
        if (count != 0) {
            --count;
        }
        count = count > 8 ? 8 : count;
        if (repeat.repeat != 0) {
            const std::size_t back = (e + kEdgeHistory - repeat.repeat) % kEdgeHistory;
            if (e >= edges.periodicFrom + repeat.repeat && countAt[back] == count &&
                restingPushed - restingAt[back] == repeat.restingStep) {
                std::size_t runs = (edges.count - 1 - e) / repeat.repeat;
                if (repeat.restingStep != 0) {
                    runs =
                        std::min<std::size_t>(runs, (resting - restingPushed) / repeat.restingStep);
                }
                e += runs * repeat.repeat;
                restingPushed += static_cast<uint32_t>(runs * repeat.restingStep);
                repeat.repeat = 0;
            }
            countAt[e % kEdgeHistory] = count;
            restingAt[e % kEdgeHistory] = restingPushed;
        }
    }
    count = std::min<std::size_t>(count + (resting - restingPushed), kQueueCapacity);
    for (; pushed < speech.count; ++pushed) {
        count = count < kQueueCapacity ? count + 1 : count;
    }
    return count;
}

// The queue after a quiet stretch: `count` idle samples; the stretch's
// speech samples, all idle, counted in the run of idle samples.
inline void SoundPath::keepQuiet(std::size_t count) {
    queueHead_ = 0;
    queueCount_ = count;
    std::fill_n(queue_.begin(), count, kIdleSpeech);
    queueIdle_ = true;
    const uint32_t longest = idleRunLimit();
    const auto taken = static_cast<uint32_t>(speech.count) + speech.resting;
    idleRun = idleRun + taken < longest ? idleRun + taken : (idleRun < longest ? longest : idleRun);
}

// The output samples of a quiet stretch, made as spokenOutputs makes them.
void SoundPath::quietOutputs(uint64_t now, float* out, int& produced) {
    const StretchOutputs outputs = stretchOutputs(now);
    const QuietEdges edges = quietSamples(outputs.samples, out + produced);
    const std::size_t count = quietQueueLength(outputs, edges);
    phase = edges.phase;
    outputsMade(outputs, produced);
    keepQuiet(count);
}

} // namespace VClock3
