#include "emu/machine.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>

namespace {

constexpr const char* kButtonNames[kClockButtonCount] = {
    "Time",      "SnoozeDate",  "Alarm2OnOff", "Alarm1OnOff",   "Announce",
    "SetAlarm2", "SetAlarm1",   "Chime",       "MinuteReverse", "MinuteForward",
    "SetTime",   "HourReverse", "HourForward", "SetCalendar",   "Unconnected",
};

// The key matrix: the button each row (K1, K2, K4) of a column reads.
// Column 4 (R4) reads the option straps instead.
constexpr int kColumns = 6;
constexpr int kStrapColumn = 4;
constexpr ClockButton kMatrix[kColumns][3] = {
    {ClockButton::Time, ClockButton::SnoozeDate, ClockButton::Unconnected},
    {ClockButton::Alarm2OnOff, ClockButton::Alarm1OnOff, ClockButton::Announce},
    {ClockButton::SetAlarm2, ClockButton::SetAlarm1, ClockButton::Chime},
    {ClockButton::MinuteReverse, ClockButton::MinuteForward, ClockButton::SetTime},
    {},
    {ClockButton::HourReverse, ClockButton::HourForward, ClockButton::SetCalendar},
};

// A speech sample every 80 speech clocks: the accumulator gains the speech
// clock each core step and yields a sample per 375000 x 80.
constexpr uint32_t kSpeechSampleThreshold =
    VClock3::Machine::kStepsPerSecond * VClock3::Machine::kSpeechClocksPerSample;

// Steps until the accumulator, gaining the speech clock each step, reaches
// the threshold of the next speech sample.
uint32_t stepsToSpeech(uint32_t accumulator, uint32_t clock) {
    return (kSpeechSampleThreshold - accumulator + clock - 1) / clock;
}

} // namespace

const char* clockButtonName(unsigned line) {
    return line < kClockButtonCount ? kButtonNames[line] : nullptr;
}

namespace VClock3 {

Machine::Machine() {
    speechChip.rom = &speechRom;
    core.readK = [this] { return readK(); };
    core.writeR = [this](unsigned int r) { writeR(r); };
    core.writeO = [this](unsigned short o) { writeO(o); };
    updateRatio();
    resetSampleQueue();
    std::random_device random;
    garbageGenerator = random();
}

void Machine::loadRomSet(const RomSet& romSet) {
    core.install(romSet);
    core.buildDecodeTables();
    speechRom.load(romSet.speechRom);
    reset();
}

void Machine::reset() {
    speechChip.reset();
    if (mainsOn && garbageEnabled) {
        armGarbage();
    }
    core.reset();
    resetSampleQueue();
}

void Machine::setMainsPower(bool on) {
    if (on && !mainsOn && garbageEnabled) {
        armGarbage();
    }
    mainsOn = on;
}

void Machine::setButton(unsigned line, bool pressed) {
    if (line >= 32) {
        return;
    }
    if (pressed) {
        buttons |= 1u << line;
    } else {
        buttons &= ~(1u << line);
    }
}

void Machine::setSpeechClock(uint32_t hz) {
    speechClockHz = hz < kMinSpeechClock   ? kMinSpeechClock
                    : hz > kMaxSpeechClock ? kMaxSpeechClock
                                           : hz;
    updateRatio();
}

void Machine::setOutputRate(uint32_t hz) {
    outputRateHz = hz;
    updateRatio();
}

void Machine::updateRatio() {
    ratio = static_cast<float>(speechClockHz / 80.0) / static_cast<float>(outputRateHz);
    reciprocal = 1.0f / ratio;
}

void Machine::armGarbage() {
    garbageGenerator = garbageGenerator * 1664525u + 1013904223u;
    speechChip.armGarbage(garbageGenerator != 0 ? garbageGenerator : 1);
}

// ------------------------------------------------------------ board lines

// The rows the key matrix pulls high for the selected columns: a table by
// column set, made again only when the buttons or the straps change.
unsigned Machine::matrixKeys() {
    const uint64_t inputs = uint64_t{buttons} | (uint64_t{optionStraps[0]} << 32) |
                            (uint64_t{optionStraps[1]} << 40) | (uint64_t{optionStraps[2]} << 48);
    if (inputs != matrixInputs_) {
        const uint32_t straps = (optionStraps[0] != 0 ? 1u : 0u) |
                                (optionStraps[1] == 0 ? 2u : 0u) | (optionStraps[2] == 0 ? 4u : 0u);
        std::array<unsigned, kColumns> columnKeys{};
        for (int column = 0; column < kColumns; ++column) {
            if (column == kStrapColumn) {
                columnKeys[column] = straps;
                continue;
            }
            for (int row = 0; row < 3; ++row) {
                if (buttons & (1u << static_cast<unsigned>(kMatrix[column][row]))) {
                    columnKeys[column] |= 1u << row;
                }
            }
        }
        for (unsigned columns = 0; columns < matrixKeys_.size(); ++columns) {
            unsigned keys = 0;
            for (int column = 0; column < kColumns; ++column) {
                keys |= (columns & (1u << column)) ? columnKeys[column] : 0u;
            }
            matrixKeys_[columns] = static_cast<uint8_t>(keys);
        }
        matrixInputs_ = inputs;
    }
    return matrixKeys_[keyColumns & 0x3F];
}

unsigned char Machine::readK() {
    if (!speechDeferred_ || (speechChip.busMode == 1 && !speechResting_)) {
        catchUpSpeech(cycleCount);
    }
    unsigned keys = matrixKeys();
    keys |= (speechChip.readCtl() & 1u) << 2;
    if (mainsOn) {
        // Square wave, high in the first half of each period from step 0.
        const uint64_t halfPeriods = (uint64_t{mainsHz} * cycleCount * 2) / kStepsPerSecond;
        keys |= (halfPeriods & 1) ? 0u : (1u << kMainsRow);
    }
    return static_cast<unsigned char>(keys);
}

void Machine::writeRFully(unsigned int r) {
    if (!speechDeferred_) {
        catchUpSpeech(cycleCount);
    } else if (speechChip.pdcReachesSynthesis((r >> kPdcLine) & 1)) {
        // The samples before the command are made; it may wake the chip, so
        // the rest are made one by one to the stretch's end.
        makeSpeechTo(cycleCount);
        speechResting_ = false;
        spellOutResting();
    }
    if (onTrace) {
        onTrace(TraceKind::RWrite, cycleCount, r);
    }
    takeKeyAndDisplayLines(r, cycleCount);
    const bool pdc = (r >> kPdcLine) & 1;
    if (onSpeak) {
        const uint32_t before = speechChip.speakCommands;
        speechChip.setPdc(pdc);
        if (speechChip.speakCommands != before) {
            onSpeak(cycleCount, speechRom.address);
        }
    } else {
        speechChip.setPdc(pdc);
    }
    const uint32_t level = (r >> kBeeperLine) & 1;
    if (level != beeperLevel) {
        // Counted when the output samples are made. A stretch holds at
        // most one write an instruction, far below the log's room; a full
        // log (writes outside a run, without end) is counted at once.
        if (beeperLogCount_ == beeperLog_.size()) {
            countBeeperTo(cycleCount);
        }
        beeperLog_[beeperLogCount_++] = BeeperChange{cycleCount, level};
        beeperLevel = level;
    }
}

void Machine::writeOFully(unsigned short o) {
    catchUpSpeech(cycleCount);
    if (onTrace) {
        onTrace(TraceKind::OWrite, cycleCount, o);
    }
    takeCtlAndSegmentLines(o, cycleCount);
}

// ---------------------------------------------------------------- running

// The resampler, taken from the board for a stretch's output samples.
inline Machine::Resampler Machine::resampler() {
    return Resampler{queue_.data(), queueHead_, queueCount_, phase,   heldValue,
                     lastTaken,     ratio,      reciprocal,  idleRun, idleRunLimit()};
}

inline void Machine::keep(const Resampler& r) {
    queueHead_ = r.head;
    queueCount_ = r.count;
    phase = r.phase;
    heldValue = r.held;
    lastTaken = r.taken;
    idleRun = r.idleRun;
}

// A sample into the queue.
inline void Machine::Resampler::push(float sample) {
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
inline void Machine::Resampler::take(int16_t sample) {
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
inline float Machine::Resampler::next() {
    phase += step;
    if (phase <= 1.0f) {
        return held;
    }
    return across();
}

// An output sample across which the next speech sample starts; `phase` has
// already been advanced past 1.
inline float Machine::Resampler::across() {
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

// The loop runs the core in stretches between the events that look at the
// rest of the board: a display frame and the last output sample this call
// takes. Output samples only need the beeper's time high, which R10
// changes log as they happen, and the speech queue; speech samples only
// need the chip, which is brought up to date before the core reads or
// writes its lines. So both are made after the core has run the stretch,
// in the order of their steps, and every sample, frame and write comes out
// as a step-by-step run would give it.
inline uint32_t Machine::planStretch(uint64_t toLastOutput) const {
    const uint64_t sinceFrame = cycleCount - lastFrame;
    uint32_t steps =
        sinceFrame < kStepsPerFrame ? static_cast<uint32_t>(kStepsPerFrame - sinceFrame) : 1;
    steps = toLastOutput < steps ? static_cast<uint32_t>(toLastOutput) : steps;
    return steps < kLongestStretch ? steps : kLongestStretch;
}

// Whole instructions where one fits, each phase seeing the cycle count it
// would see when stepped alone; single steps around them. An instruction
// that starts inside the stretch runs whole even when its last phases fall
// after it: those only change the core, which no event at the stretch's end
// looks at, except an R or O write (phase 2), which waits for its step. The
// core is then ahead by those steps, which the next stretch skips; never at
// the end of a run, where the caller may look at the core or write its RAM.
inline void Machine::runCore(uint32_t steps, uint64_t toLastOutput) {
    if (pendingWrite_.line != Pending::None && pendingWrite_.cycle < cycleCount + steps) {
        makePendingWrite();
    }
    uint32_t left = steps;
    const uint32_t lead = coreLead_ < left ? coreLead_ : left;
    coreLead_ -= lead;
    left -= lead;
    cycleCount += lead;
    while (core.phase != 0 && left != 0) {
        core.step();
        ++cycleCount;
        --left;
    }
    InstructionLines lines{*this};
    // Most stretches are hundreds of instructions: unrolled, the loop's own
    // count and branch are paid once every eight.
#pragma GCC unroll 8
    for (uint32_t instructions = left / 6; instructions != 0; --instructions) {
        core.instruction(lines);
        cycleCount += 6;
    }
    left %= 6;
    if (left != 0 && toLastOutput >= steps + (6 - left)) {
        if (left >= 3) {
            core.instruction(lines);
        } else {
            StraddlingLines straddling{*this};
            core.instruction(straddling);
        }
        cycleCount += left;
        coreLead_ = 6 - left;
        left = 0;
    }
    for (; left != 0; --left) {
        core.step();
        ++cycleCount;
    }
}

// The step of the next speech sample after speechAt_: a sample every 80
// speech clocks, the accumulator gaining the speech clock each step.
void Machine::planSpeech() {
    nextSpeechAt_ = speechAt_ + stepsToSpeech(speechAccumulator, speechClockHz);
}

// The speech samples of the steps up to `upTo` (included) that are not made
// yet.
void Machine::makeSpeechTo(uint64_t upTo) {
    if (speechResting_) {
        // Counted, not kept: their steps follow from where they started.
        if (nextSpeechAt_ > upTo) {
            return;
        }
        if (restingMade_ == 0) {
            restingFrom_ = speechAt_;
            restingAccumulator_ = speechAccumulator;
        }
        const uint64_t reach = speechAccumulator + uint64_t{speechClockHz} * (upTo - speechAt_);
        const auto count = static_cast<uint32_t>(reach / kSpeechSampleThreshold);
        speechAccumulator = static_cast<uint32_t>(reach - uint64_t{count} * kSpeechSampleThreshold);
        speechAt_ = upTo;
        planSpeech();
        restingMade_ += count;
        speechChip.restingSamples(count);
        return;
    }
    if (nextSpeechAt_ > upTo) {
        return;
    }
    // Kept in locals over the loop: the chip cannot see the board's members.
    const uint32_t clock = speechClockHz;
    const bool tracing = static_cast<bool>(onTrace);
    uint32_t accumulator = speechAccumulator;
    uint64_t at = speechAt_;
    uint64_t next = nextSpeechAt_;
    std::size_t made = speechMadeCount_;
    while (next <= upTo) {
        accumulator += clock * static_cast<uint32_t>(next - at) - kSpeechSampleThreshold;
        at = next;
        const int16_t sample = speechChip.nextSample();
        if (tracing) {
            onTrace(TraceKind::SpeechSample, at, static_cast<uint16_t>(sample));
        }
        speechMade_[made++] = SpeechSample{at, sample};
        next = at + stepsToSpeech(accumulator, clock);
    }
    speechAccumulator = accumulator;
    speechAt_ = at;
    nextSpeechAt_ = next;
    speechMadeCount_ = made;
}

// The resting chip's samples, counted so far, kept with their steps like
// any other (they come first: nothing is kept while the chip rests).
void Machine::spellOutResting() {
    uint32_t accumulator = restingAccumulator_;
    uint64_t at = restingFrom_;
    for (uint32_t i = 0; i < restingMade_; ++i) {
        const uint32_t steps = stepsToSpeech(accumulator, speechClockHz);
        at += steps;
        accumulator += speechClockHz * steps - kSpeechSampleThreshold;
        speechMade_[speechMadeCount_++] = SpeechSample{at, SpeechChip::kIdleSample};
    }
    restingMade_ = 0;
}

// The kept speech samples from `pushed` on whose steps are up to `cycle`,
// into the queue.
inline void Machine::takeSpeechTo(Resampler& r, uint64_t cycle, std::size_t& pushed) {
    for (; pushed < speechMadeCount_ && speechMade_[pushed].cycle <= cycle; ++pushed) {
        r.take(speechMade_[pushed].value);
    }
}

// The output samples of a stretch in which the beeper sounds: each the
// resampled speech plus the beeper's share, the fraction of the steps since
// the last output sample with R10 high (any beep counts as talking), made
// after the speech samples of its step and before.
void Machine::beepingOutputs(float* out, int& produced) {
    const StretchOutputs outputs = stretchOutputs();
    // Kept in locals through the loop: the stores to `out` could otherwise
    // be taken to change them.
    uint32_t sum = beeperSum;
    uint64_t since = beeperSince;
    uint64_t countFrom = beeperCountFrom;
    uint32_t level = beeperCounted_;
    const float speechShare = speechWeight;
    const float beeperShare = beeperWeight;
    float* const block = out + produced;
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
    takeSpeechTo(r, UINT64_MAX, pushed);
    keep(r);
    produced += static_cast<int>(outputs.samples);
    beeperSum = sum;
    beeperSince = since;
    beeperCountFrom = countFrom;
    beeperCount = 0;
}

namespace {

// What the idle chip says, as the resampler's queue holds it.
constexpr float kIdleSpeech = static_cast<float>(SpeechChip::kIdleSample) * (1.0f / 32768.0f);

} // namespace

// The stretch's output samples not made yet: how many, counted from the
// step and the accumulator where the last left off; the accumulator is left
// at the stretch's end.
Machine::StretchOutputs Machine::stretchOutputs() {
    StretchOutputs outputs{outputAt_, outputAccumulator, outputRateHz, 0};
    const uint64_t reach =
        outputAccumulator + uint64_t{outputRateHz} * static_cast<uint32_t>(cycleCount - outputAt_);
    outputs.samples = static_cast<uint32_t>(reach / kStepsPerSecond);
    outputAccumulator = static_cast<uint32_t>(reach - uint64_t{outputs.samples} * kStepsPerSecond);
    outputAt_ = cycleCount;
    return outputs;
}

// A stretch in which the chip said only its idle value and the beeper was
// silent, after which the resampler holds nothing else: every output
// sample is the idle value, weighted by where the speech samples' edges
// fall, whatever the queue's length. Only that length is counted, by the
// order of the speech samples and the output samples that take them.
bool Machine::quietStretch() const {
    if (!beeperSilent() || heldValue != kIdleSpeech || lastTaken != kIdleSpeech ||
        outputRateHz > kQuietOutputRateLimit) {
        return false;
    }
    for (std::size_t i = 0; i < speechMadeCount_; ++i) {
        if (speechMade_[i].value != SpeechChip::kIdleSample) {
            return false;
        }
    }
    for (std::size_t i = 0; i < queueCount_; ++i) {
        if (queue_[(queueHead_ + i) % kQueueCapacity] != kIdleSpeech) {
            return false;
        }
    }
    return true;
}

// The quiet stretch's samples from `from` on, the period [start, from)
// repeated: copied in doubling runs; the edges at the end of each period,
// after each of which the phase is `afterEdge`. Returns the phase at the
// stretch's end.
float Machine::repeatPeriod(float* block, uint32_t start, uint32_t from, uint32_t samples,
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

// The output samples of a quiet stretch, made as spokenOutputs makes them.
void Machine::quietOutputs(float* out, int& produced) {
    const StretchOutputs outputs = stretchOutputs();
    const uint32_t samples = outputs.samples;

    const float quiet = 0.0f * beeperWeight;
    const float held = kIdleSpeech * speechWeight + quiet;
    const float step = ratio;
    const float inverse = reciprocal;
    const float weight = speechWeight;
    float at = phase;
    float* const block = out + produced;
    std::size_t edges = 0;
    uint32_t lastEdge = UINT32_MAX;
    float lastPhase = 0.0f;
    std::size_t periodicFrom = SIZE_MAX; // the first edge of the repeated period
    uint32_t period = 0;                 // its output samples, one edge each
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
            // The phase after this edge is what it was after the last: every
            // sample from here repeats the period between them.
            periodicFrom = edges - 1;
            period = i - lastEdge;
            at = repeatPeriod(block, lastEdge + 1, i + 1, samples, edges, at);
            break;
        }
        lastEdge = i;
        lastPhase = at;
    }
    // The queue's length: each output sample across a speech sample's edge
    // takes one, after the speech samples of its step and before are in.
    // The resting chip's samples, counted, come before the ones kept.
    std::size_t count = queueCount_;
    std::size_t pushed = 0;
    const uint32_t resting = restingMade_;
    const uint64_t restingFrom = restingFrom_;
    const uint64_t restingAccumulator = restingAccumulator_;
    const uint64_t speechClock = speechClockHz;
    uint32_t restingPushed = 0;
    // Over the repeated period the edges fall every `period` samples. After
    // `repeat` of them the output samples have moved on by whole steps and
    // the resting chip by whole samples (`restingStep`); once the length is
    // what it was `repeat` edges before, every later run of `repeat` edges
    // repeats it, and only the samples counted move on.
    std::size_t repeat = 0;
    uint32_t restingStep = 0;
    if (periodicFrom != SIZE_MAX && speechMadeCount_ == 0) {
        for (std::size_t k = 1; k < kEdgeHistory && repeat == 0; ++k) {
            const uint64_t steps = uint64_t{period} * k * kStepsPerSecond;
            const uint64_t clocks = steps / outputs.rate * speechClock;
            if (steps % outputs.rate == 0 && clocks % kSpeechSampleThreshold == 0) {
                repeat = k;
                restingStep = static_cast<uint32_t>(clocks / kSpeechSampleThreshold);
            }
        }
    }
    std::array<std::size_t, kEdgeHistory> countAt{};
    std::array<uint32_t, kEdgeHistory> restingAt{};
    for (std::size_t e = 0; e < edges; ++e) {
        const uint64_t cycle = outputs.cycle(speechEdges_[e] + 1);
        if (restingPushed < resting) {
            // The resting samples at steps up to this one.
            const uint64_t reach = restingAccumulator + speechClock * (cycle - restingFrom);
            const uint64_t by = std::min<uint64_t>(reach / kSpeechSampleThreshold, resting);
            count = std::min<std::size_t>(count + (by - restingPushed), kQueueCapacity);
            restingPushed = static_cast<uint32_t>(by);
        }
        for (; pushed < speechMadeCount_ && speechMade_[pushed].cycle <= cycle; ++pushed) {
            count = count < kQueueCapacity ? count + 1 : count;
        }
        if (count != 0) {
            --count;
        }
        count = count > 8 ? 8 : count;
        if (repeat != 0) {
            const std::size_t back = (e + kEdgeHistory - repeat) % kEdgeHistory;
            if (e >= periodicFrom + repeat && countAt[back] == count &&
                restingPushed - restingAt[back] == restingStep) {
                std::size_t runs = (edges - 1 - e) / repeat;
                if (restingStep != 0) {
                    runs = std::min<std::size_t>(runs, (resting - restingPushed) / restingStep);
                }
                e += runs * repeat;
                restingPushed += static_cast<uint32_t>(runs * restingStep);
                repeat = 0;
            }
            countAt[e % kEdgeHistory] = count;
            restingAt[e % kEdgeHistory] = restingPushed;
        }
    }
    count = std::min<std::size_t>(count + (resting - restingPushed), kQueueCapacity);
    for (; pushed < speechMadeCount_; ++pushed) {
        count = count < kQueueCapacity ? count + 1 : count;
    }
    phase = at;
    if (samples != 0) {
        produced += static_cast<int>(samples);
        beeperSince = beeperCountFrom = outputs.cycle(samples);
    }
    queueHead_ = 0;
    queueCount_ = count;
    std::fill_n(queue_.begin(), count, kIdleSpeech);
    const uint32_t longest = idleRunLimit();
    const auto taken = static_cast<uint32_t>(speechMadeCount_) + restingMade_;
    idleRun = idleRun + taken < longest ? idleRun + taken : (idleRun < longest ? longest : idleRun);
}

// The output samples of a stretch with the beeper silent all through it:
// the speech alone, as beepingOutputs makes it without the beeper's share
// (which is +0), a speech sample's value held across the output samples
// inside it. A speech sample only matters to the output sample that next
// crosses a speech sample's edge and takes from the queue, so each goes
// into the queue just before that one.
void Machine::spokenOutputs(float* out, int& produced) {
    const StretchOutputs outputs = stretchOutputs();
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
    takeSpeechTo(r, UINT64_MAX, pushed);
    keep(r);
    if (samples != 0) {
        produced += static_cast<int>(samples);
        beeperSince = beeperCountFrom = outputs.cycle(samples);
    }
}

// The stretch's speech and output samples, in the order of their steps (a
// speech sample before an output sample of the same step), then the frame.
inline void Machine::stretchEnd(float* out, int& produced) {
    makeSpeechTo(cycleCount);
    speechAccumulator += speechClockHz * static_cast<uint32_t>(cycleCount - speechAt_);
    speechAt_ = cycleCount;
    if (quietStretch()) {
        quietOutputs(out, produced);
    } else {
        spellOutResting();
        if (beeperSilent()) {
            spokenOutputs(out, produced);
        } else {
            beepingOutputs(out, produced);
        }
    }
    speechMadeCount_ = 0;
    restingMade_ = 0;
    if (cycleCount - lastFrame >= kStepsPerFrame) {
        displayFrame();
    }
    countBeeperTo(cycleCount);
    checkSpeechPace();
}

// Runs in stretches: each ends at the next event that can change anything
// (a display frame, the call's last output sample).
void Machine::run(float* out, int count) {
    speechAt_ = outputAt_ = cycleCount;
    planSpeech();
    checkSpeechPace();
    int produced = 0;
    while (produced < count) {
        const uint64_t toLastOutput = (static_cast<uint64_t>(count - produced) * kStepsPerSecond -
                                       outputAccumulator + outputRateHz - 1) /
                                      outputRateHz;
        const uint32_t steps = planStretch(toLastOutput);
        runCore(steps, toLastOutput);
        stretchEnd(out, produced);
    }
    // Outside a run the chip is reached directly: nothing waits.
    nextSpeechAt_ = UINT64_MAX;
    speechDeferred_ = speechResting_ = false;
    talking = idleRun < speechClockHz / 320;
}

void Machine::makePendingWrite() {
    const PendingWrite write = pendingWrite_;
    pendingWrite_.line = Pending::None;
    const uint64_t now = cycleCount;
    cycleCount = write.cycle;
    if (write.line == Pending::R) {
        writeR(write.value);
    } else {
        writeO(static_cast<unsigned short>(write.value));
    }
    cycleCount = now;
}

// The beeper's steps high up to (not including) step `upTo`, from the log
// of R10 changes: a change at step c sounds from step c on.
void Machine::countBeeperTo(uint64_t upTo) {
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

void Machine::resetSampleQueue() {
    queueHead_ = 0;
    queueCount_ = 0;
    heldValue = 0.0f;
    phase = 0.0f;
    lastTaken = 0.0f;
    Resampler r = resampler();
    r.push(0.0f);
    keep(r);
}

// ---------------------------------------------------------------- display

// Each digit's segments count the steps they are lit: a digit's time is
// brought up to date when its word changes and at each frame.
void Machine::countLitTime(unsigned digit, uint64_t now) {
    const uint32_t elapsed = static_cast<uint32_t>(now) - static_cast<uint32_t>(wordSince[digit]);
    wordSince[digit] = now;
    const uint16_t word = digitWords[digit];
    if (word == 0) {
        return;
    }
    LitSpans& spans = litSpans_[digit];
    for (std::size_t i = 0; i < spans.count; ++i) {
        if (spans.words[i] == word) {
            spans.steps[i] += elapsed;
            return;
        }
    }
    if (spans.count < LitSpans::kWords) {
        spans.words[spans.count] = word;
        spans.steps[spans.count++] = elapsed;
        return;
    }
    addLitTime(digit, word, elapsed);
}

void Machine::addLitTime(unsigned digit, uint16_t word, uint32_t steps) {
    for (int b = 0; word >> b; ++b) {
        if ((word >> b) & 1) {
            litTime[digit][b] += steps;
        }
    }
}

// The words of the digits in `digits` (a mask of R0-R3) brought up to
// date; an unselected digit shows nothing.
void Machine::displayBookkeeping(uint32_t digits, uint64_t now) {
    const uint16_t line = static_cast<uint16_t>(segmentLines | ((rCopy & kDisplayLines) << 2));
    for (; digits != 0; digits &= digits - 1) {
        const auto d = static_cast<unsigned>(std::countr_zero(digits));
        const uint16_t word = ((rCopy >> d) & 1) ? line : 0;
        if (word != digitWords[d]) {
            countLitTime(d, now);
            digitWords[d] = word;
        }
    }
}

void Machine::displayFrame() {
    for (unsigned d = 0; d < 4; ++d) {
        countLitTime(d, cycleCount);
        LitSpans& spans = litSpans_[d];
        for (std::size_t i = 0; i < spans.count; ++i) {
            addLitTime(d, spans.words[i], spans.steps[i]);
        }
        spans.count = 0;
    }
    const uint32_t elapsed = static_cast<uint32_t>(cycleCount) - static_cast<uint32_t>(lastFrame);
    Display frame;
    for (int d = 0; d < 4; ++d) {
        for (int b = 0; b < 9; ++b) {
            // A segment shows when lit for more than 1/32 of the frame.
            if (litTime[d][b] * 32u > elapsed) {
                frame.digits[d] |= static_cast<uint16_t>(1u << b);
            }
            litTime[d][b] = 0;
        }
    }
    if (onDisplay) {
        onDisplay(frame);
    }
    lastFrame = cycleCount;
}

} // namespace VClock3
