#include "audio/audio_engine.h"

#include "audio/sound_loop.h"
#include "platform/sound_output.h"

#include <algorithm>
#include <vector>

AudioEngine::AudioEngine() = default;

AudioEngine::LockedClock::LockedClock(std::mutex& mutex, ClockParts& parts)
    : lock_(mutex), parts_(&parts) {
    if (parts.byWallClock) {
        parts.byWallClock->catchUp(parts);
    }
}

AudioEngine::LockedClock::~LockedClock() {
    if (parts_->pressedSinceWake) {
        parts_->pressedSinceWake = false;
        if (parts_->byWallClock) {
            parts_->byWallClock->wake();
        }
    }
}

AudioEngine::~AudioEngine() {
    stop();
}

void ClockParts::pressButton(int index, int ms) {
    if (index < 0 || index >= static_cast<int>(kClockButtonCount)) {
        return;
    }
    machine.setButton(static_cast<unsigned>(index), true);
    pressedSinceSeen |= 1u << index;
    pressedSinceWake = true;
    releaseAt[index] =
        static_cast<uint64_t>(ms) * VClock3::Machine::kStepsPerSecond / 1000 + machine.cycleCount;
}

void ClockParts::holdButton(int index, bool held) {
    if (index < 0 || index >= static_cast<int>(kClockButtonCount)) {
        return;
    }
    releaseAt[index] = 0;
    if (held) {
        heldMask |= 1u << index;
        pressedSinceSeen |= 1u << index;
        pressedSinceWake = true;
        heldSince[index] = machine.cycleCount;
        machine.setButton(static_cast<unsigned>(index), true);
        return;
    }
    heldMask &= ~(1u << index);
    // A hold lasts at least 250 ms of emulated time, so that the firmware's
    // key scan sees it.
    const uint64_t due = heldSince[index] + kMinimumHoldSteps;
    if (machine.cycleCount >= due) {
        machine.setButton(static_cast<unsigned>(index), false);
    } else {
        releaseAt[index] = due;
    }
}

void ClockParts::releaseAllButtons() {
    releaseAt.fill(0);
    heldMask = 0;
    machine.buttons = 0;
}

uint32_t ClockParts::buttonsSeen() {
    const uint32_t seen = machine.buttons | pressedSinceSeen;
    pressedSinceSeen = 0;
    return seen;
}

bool AudioEngine::renderBlock(float* out, int count) {
    auto clock = lockClock();
    clock->render(out, count);
    return soundComesSoonIn(*clock);
}

void ClockParts::render(float* out, int count) {
    machine.run(out, count);
    for (unsigned n = 0; n < kClockButtonCount; ++n) {
        if (releaseAt[n] != 0 && machine.cycleCount >= releaseAt[n]) {
            releaseAt[n] = 0;
            if (!(heldMask & (1u << n))) {
                machine.setButton(n, false);
            }
        }
    }
    outputStage.process(out, count);
}

void AudioEngine::start() {
    if (running.load()) {
        return;
    }
    soundDeviceTried = false;
    try {
        if (!loop_) {
            loop_ = std::make_unique<SoundLoop>(*this, soundDevice ? *soundDevice : platformOutput_,
                                                platformWallClock());
        }
        running = true;
        thread_ = std::thread([this] { threadMain(); });
    } catch (const std::exception&) {
        running = false;
        audioFailed = true;
        soundDeviceTried = true;
    }
}

void AudioEngine::stop() {
    if (!running.load()) {
        return;
    }
    running = false;
    if (loop_) {
        loop_->wake(); // from its rest
    }
    if (thread_.joinable()) {
        thread_.join();
    }
}

void AudioEngine::coldStart() {
    std::vector<float> scratch(4800, 0.0f);
    auto clock = lockClock();
    clock->machine.setMainsPower(false);
    clock->machine.reset();
    for (int i = 0; i < 10; ++i) {
        clock->machine.run(scratch.data(), 4800);
    }
}

void AudioEngine::installRoms(const RomSet& romSet) {
    auto clock = lockClock();
    clock->machine.loadRomSet(romSet);
    DisplayReader& reader = clock->displayReader;
    clock->machine.onDisplay = [&reader](const VClock3::Display& frame) { reader.onFrame(frame); };
}

namespace {

// All of a block's samples looked at together: most blocks are silent, so
// an early way out saves nothing, and one pass the compiler can widen does.
bool silent(const RestingStream::Block& block) {
    int16_t any = 0;
    for (int16_t sample : block) {
        any = static_cast<int16_t>(any | sample);
    }
    return any == 0;
}

} // namespace

void RestingStream::played(const Block& block) {
    silentSamples_ = silent(block) ? silentSamples_ + static_cast<int64_t>(block.size()) : 0;
}

void RestingStream::renderedWhileResting(const Block& block) {
    if (count_ == 0 && silent(block)) {
        return;
    }
    if (count_ == waiting_.size()) {
        first_ = (first_ + 1) % waiting_.size(); // the oldest is let go
        --count_;
    }
    waiting_[(first_ + count_) % waiting_.size()] = block;
    ++count_;
    silentSamples_ = 0;
}

bool RestingStream::takeWaiting(Block& block) {
    if (count_ == 0) {
        return false;
    }
    block = waiting_[first_];
    first_ = (first_ + 1) % waiting_.size();
    --count_;
    silentSamples_ = 0;
    return true;
}

void AudioEngine::threadMain() {
    // No exception may end the program from here: a failure stops the
    // clock, and the host's tick tells the user, rather than the program
    // ending while an alarm is set.
    try {
        loop_->run();
    } catch (...) {
        soundDeviceOpen = false;
        soundDeviceTried = true;
        audioFailed = true;
    }
}
