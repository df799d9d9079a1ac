/*
 * Drives the board, the display reader and the output stage as one clock. Display frames go from
 * the board to the reader by a callback, and samples from the board through the output stage.
 * Button releases are kept as absolute step counts per line, with 0 for none and a bit in
 * releasing_ for each one pending, and are carried out between rendered blocks.
 */
#include "emu/voxclock.h"

#include <vector>

namespace VClock3 {

namespace {

bool isLine(ClockButton button) {
    // The unsigned cast turns a negative value into a huge one, so a single comparison guards the
    // array indexes and shifts.
    return static_cast<unsigned>(button) < kClockButtonCount;
}

} // namespace

Clock::Clock() = default;

void Clock::loadRomSet(const RomSet& romSet) {
    machine_.loadRomSet(romSet);
    // The callback keeps this, which stays valid because a Clock cannot be copied. The trace
    // observer is looked up at each frame, so it may be set before or after the ROMs are loaded.
    machine_.onDisplay = [this](const Display& frame) {
        reader_.onFrame(frame);
        if (onTracedFrame_) {
            onTracedFrame_(frame, machine_.cycleCount);
        }
    };
}

void Clock::apply(const ClockOptions& options) {
    machine_.setSpeechClock(options.speechClockHz);
    machine_.speechChip.pitchExtraSample = !options.shortPitch;
    machine_.speechChip.forceSlow = options.speakSlow;
    machine_.speechChip.energyOffset = options.energyOffset;
    machine_.garbageEnabled = options.powerUpNoise;
    if (options.powerUpNoiseSeed != 0 && options.powerUpNoiseSeed != seededWith_) {
        seededWith_ = options.powerUpNoiseSeed;
        machine_.garbageGenerator = options.powerUpNoiseSeed;
    }
    output_.volume = options.volume;
    output_.clockVolume = options.sliderGain;
    output_.hiss = options.hiss;
    output_.makeUpVolume = options.makeUpVolume;
    if (options.batteryLamp != reader_.batteryLamp) {
        reader_.batteryLamp = options.batteryLamp;
        reader_.rebuildText();
    }
}

void Clock::coldStart() {
    // Ten blocks of 4800 samples make 48000, a second at 48 kHz. They bypass render(), so no
    // button release falls due here.
    std::vector<float> scratch(4800, 0.0f);
    machine_.setMainsPower(false);
    machine_.reset();
    for (int i = 0; i < 10; ++i) {
        machine_.run(scratch.data(), 4800);
    }
}

void Clock::plugInWithoutBattery() {
    machine_.core.ram.fill(0);
    releaseAllButtons();
    machine_.setMainsPower(true);
    machine_.reset();
}

void Clock::press(ClockButton button, int ms) {
    if (!isLine(button)) {
        return;
    }
    const auto line = static_cast<unsigned>(button);
    machine_.setButton(line, true);
    pressedSinceSeen_ |= 1u << line;
    pressedSinceAsked_ = true;
    // 300 ms is 112500 steps from now; a second press before then starts the time afresh.
    releaseAt_[line] = static_cast<uint64_t>(ms) * kStepsPerSecond / 1000 + machine_.cycleCount;
    releasing_ |= releaseAt_[line] != 0 ? 1u << line : 0u;
}

void Clock::hold(ClockButton button, bool held) {
    if (!isLine(button)) {
        return;
    }
    const auto line = static_cast<unsigned>(button);
    releaseAt_[line] = 0;
    releasing_ &= ~(1u << line);
    if (held) {
        heldMask_ |= 1u << line;
        pressedSinceSeen_ |= 1u << line;
        pressedSinceAsked_ = true;
        heldSince_[line] = machine_.cycleCount;
        machine_.setButton(line, true);
        return;
    }
    heldMask_ &= ~(1u << line);
    // Let go 100 ms (37500 steps) after it went down, a button stays down until step 93750 of its
    // hold, and releaseDue() lifts it.
    const uint64_t due = heldSince_[line] + kMinimumHoldSteps;
    if (machine_.cycleCount >= due) {
        machine_.setButton(line, false);
    } else {
        releaseAt_[line] = due;
        releasing_ |= due != 0 ? 1u << line : 0u;
    }
}

// What was pressed stays noted for buttonsSeen().
void Clock::releaseAllButtons() {
    releaseAt_.fill(0);
    releasing_ = 0;
    heldMask_ = 0;
    machine_.buttons = 0;
}

uint32_t Clock::buttonsSeen() {
    const uint32_t seen = machine_.buttons | pressedSinceSeen_;
    pressedSinceSeen_ = 0;
    return seen;
}

void Clock::releaseDue() {
    for (unsigned n = 0; n < kClockButtonCount; ++n) {
        if (releaseAt_[n] != 0 && machine_.cycleCount >= releaseAt_[n]) {
            releaseAt_[n] = 0;
            releasing_ &= ~(1u << n);
            // A press that runs out during a hold leaves the line down; hold() lifts it later.
            if (!(heldMask_ & (1u << n))) {
                machine_.setButton(n, false);
            }
        }
    }
}

void Clock::watchSpeech(std::function<void(uint64_t step, uint32_t romAddress)> onSpeak) {
    machine_.onSpeak = std::move(onSpeak);
}

void Clock::watchTrace(
    std::function<void(Machine::TraceKind kind, uint64_t step, uint32_t value)> onWrite,
    std::function<void(const Display& frame, uint64_t step)> onFrame) {
    machine_.onTrace = std::move(onWrite);
    onTracedFrame_ = std::move(onFrame);
}

} // namespace VClock3
