#include "emu/machine.h"

#include <bit>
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
    soundPath.setRates(speechClockHz, kDefaultOutputRateHz);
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
    soundPath.setRates(speechClockHz, soundPath.outputRateHz);
}

void Machine::setOutputRate(uint32_t hz) {
    soundPath.setRates(speechClockHz, hz);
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
        soundPath.speech.spellOutResting(speechClockHz);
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
        soundPath.logBeeper(cycleCount, level);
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
    return steps < kLongestStretchSteps ? steps : kLongestStretchSteps;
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
        StretchSpeech& speech = soundPath.speech;
        if (speech.resting == 0) {
            speech.restingFrom = speechAt_;
            speech.restingAccumulator = speechAccumulator;
        }
        const uint64_t reach = speechAccumulator + uint64_t{speechClockHz} * (upTo - speechAt_);
        const auto count = static_cast<uint32_t>(reach / kSpeechSampleThreshold);
        speechAccumulator = static_cast<uint32_t>(reach - uint64_t{count} * kSpeechSampleThreshold);
        speechAt_ = upTo;
        planSpeech();
        speech.resting += count;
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
    StretchSpeech& speech = soundPath.speech;
    std::size_t made = speech.count;
    while (next <= upTo) {
        accumulator += clock * static_cast<uint32_t>(next - at) - kSpeechSampleThreshold;
        at = next;
        const int16_t sample = speechChip.nextSample();
        if (tracing) {
            onTrace(TraceKind::SpeechSample, at, static_cast<uint16_t>(sample));
        }
        speech.made[made++] = StretchSpeech::Sample{at, sample};
        next = at + stepsToSpeech(accumulator, clock);
    }
    speechAccumulator = accumulator;
    speechAt_ = at;
    nextSpeechAt_ = next;
    speech.count = made;
}

// The stretch's speech and output samples, in the order of their steps (a
// speech sample before an output sample of the same step), then the frame.
inline void Machine::stretchEnd(float* out, int& produced) {
    makeSpeechTo(cycleCount);
    speechAccumulator += speechClockHz * static_cast<uint32_t>(cycleCount - speechAt_);
    speechAt_ = cycleCount;
    soundPath.makeOutputs(cycleCount, out, produced);
    if (cycleCount - lastFrame >= kStepsPerFrame) {
        displayFrame();
    }
    soundPath.countBeeperTo(cycleCount);
    checkSpeechPace();
}

// Runs in stretches: each ends at the next event that can change anything
// (a display frame, the call's last output sample).
void Machine::run(float* out, int count) {
    speechAt_ = cycleCount;
    soundPath.startRun(cycleCount);
    planSpeech();
    checkSpeechPace();
    int produced = 0;
    while (produced < count) {
        const uint64_t toLastOutput = soundPath.stepsToOutputs(count - produced);
        const uint32_t steps = planStretch(toLastOutput);
        runCore(steps, toLastOutput);
        stretchEnd(out, produced);
    }
    // Outside a run the chip is reached directly: nothing waits.
    nextSpeechAt_ = UINT64_MAX;
    speechDeferred_ = speechResting_ = false;
    talking = soundPath.idleRun < speechClockHz / 320;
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
