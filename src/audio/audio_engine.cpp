#include "audio/audio_engine.h"

#include "platform/clock.h"
#include "platform/sound_output.h"

#include <algorithm>
#include <chrono>
#include <vector>

AudioEngine::~AudioEngine() {
    stop();
}

void AudioEngine::pressButton(int index, int ms) {
    if (index < 0 || index >= static_cast<int>(kClockButtonCount)) {
        return;
    }
    machine.setButton(static_cast<unsigned>(index), true);
    pressedSinceSeen |= 1u << index;
    releaseAt[index] =
        static_cast<uint64_t>(ms) * VClock3::Machine::kStepsPerSecond / 1000 + machine.cycleCount;
}

void AudioEngine::holdButton(int index, bool held) {
    if (index < 0 || index >= static_cast<int>(kClockButtonCount)) {
        return;
    }
    releaseAt[index] = 0;
    if (held) {
        heldMask |= 1u << index;
        pressedSinceSeen |= 1u << index;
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

void AudioEngine::releaseAllButtons() {
    releaseAt.fill(0);
    heldMask = 0;
    machine.buttons = 0;
}

uint32_t AudioEngine::buttonsSeen() {
    const uint32_t seen = machine.buttons | pressedSinceSeen;
    pressedSinceSeen = 0;
    return seen;
}

void AudioEngine::renderBlock(float* out, int count) {
    std::lock_guard<std::mutex> guard(mutex);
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
    running = true;
    soundDeviceTried = false;
    thread = std::thread([this] { threadMain(); });
}

void AudioEngine::stop() {
    if (!running.load()) {
        return;
    }
    running = false;
    if (thread.joinable()) {
        thread.join();
    }
}

void AudioEngine::coldStart() {
    std::lock_guard<std::mutex> guard(mutex);
    machine.setMainsPower(false);
    machine.reset();
    std::vector<float> scratch(4800, 0.0f);
    for (int i = 0; i < 10; ++i) {
        machine.run(scratch.data(), 4800);
    }
}

void AudioEngine::installRoms(const RomSet& romSet) {
    std::lock_guard<std::mutex> guard(mutex);
    machine.loadRomSet(romSet);
    machine.onDisplay = [this](const VClock3::Display& frame) { displayReader.onFrame(frame); };
}

namespace {

// Microseconds on the performance counter.
int64_t nowUs() {
    const int64_t counter = performanceCounter();
    const int64_t frequency = performanceFrequency();
    return counter / frequency * 1000000 + counter % frequency * 1000000 / frequency;
}

bool silent(const RestingStream::Block& block) {
    return std::all_of(block.begin(), block.end(), [](int16_t sample) { return sample == 0; });
}

} // namespace

void RestingStream::played(const Block& block) {
    silentSamples_ = silent(block) ? silentSamples_ + static_cast<int64_t>(block.size()) : 0;
}

void RestingStream::renderedWhileResting(const Block& block) {
    if (!waiting_.empty() || !silent(block)) {
        waiting_.push_back(block);
        silentSamples_ = 0;
    }
}

bool RestingStream::takeWaiting(Block& block) {
    if (waiting_.empty()) {
        return false;
    }
    block = waiting_.front();
    waiting_.pop_front();
    silentSamples_ = 0;
    return true;
}

void AudioEngine::threadMain() {
    SoundOutput output;
    if (!output.open()) {
        soundDeviceOpen = false;
        soundDeviceTried = true;
        silentLoop();
        return;
    }
    soundDeviceOpen = true;
    soundDeviceTried = true;
    {
        std::lock_guard<std::mutex> guard(mutex);
        machine.setOutputRate(kSampleRate);
    }
    std::vector<float> rendered(kBlockSamples);
    StreamPacer pacer(kStreamAheadSamples, static_cast<int>(kSampleRate));
    RestingStream resting;
    const auto toBlock = [](const float* samples, RestingStream::Block& block) {
        std::transform(samples, samples + kBlockSamples, block.begin(), toPcm16);
    };
    pacer.start(nowUs());
    RestingStream::Block block{};
    const SoundOutput::Fill fill = [&](int16_t* samples) {
        if (!resting.takeWaiting(block)) {
            for (int64_t wait = pacer.waitBeforeBlockUs(nowUs(), kBlockSamples);
                 wait > 0 && running.load();
                 wait = pacer.waitBeforeBlockUs(nowUs(), kBlockSamples)) {
                std::this_thread::sleep_for(std::chrono::microseconds(wait < 10000 ? wait : 10000));
            }
            renderBlock(rendered.data(), kBlockSamples);
            toBlock(rendered.data(), block);
            pacer.rendered(kBlockSamples);
        }
        resting.played(block);
        std::copy(block.begin(), block.end(), samples);
        if (onDeviceBlock) {
            onDeviceBlock(samples, kBlockSamples);
        }
    };
    output.start(fill);
    while (running.load()) {
        if (!resting.mayRest()) {
            output.waitAndRefill(50, fill);
            continue;
        }
        // Rest: the device closed (a paused stream still keeps the sound
        // system's threads busy), the clock run by the wall clock until it
        // makes a sound.
        output.close();
        runByWallClock(RestingStream::kRestStepMs, kBlockSamples, [&](const float* samples, int) {
            toBlock(samples, block);
            resting.renderedWhileResting(block);
            return !resting.soundWaiting();
        });
        if (!running.load()) {
            return;
        }
        if (!output.open()) {
            // The device has gone: the clock goes on in silence.
            soundDeviceOpen = false;
            silentLoop();
            return;
        }
        pacer.start(nowUs());
        output.start(fill);
    }
    output.close();
}

// No sound device: the clock keeps its pace by the wall clock and the
// samples are dropped.
void AudioEngine::silentLoop() {
    {
        std::lock_guard<std::mutex> guard(mutex);
        machine.setOutputRate(kSampleRate);
    }
    runByWallClock(10, 4800, [](const float*, int) { return true; });
}

void AudioEngine::runByWallClock(int stepMs, int mostSamples,
                                 const std::function<bool(const float*, int)>& rendered) {
    std::vector<float> buffer(static_cast<std::size_t>(mostSamples));
    const int64_t startUs = nowUs();
    int64_t done = 0;
    bool goOn = true;
    while (goOn && running.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
        const int64_t due = (nowUs() - startUs) * kSampleRate / 1000000;
        done = std::max(done, due - static_cast<int64_t>(kSampleRate));
        while (due - done >= kBlockSamples) {
            const int n = static_cast<int>(std::min<int64_t>(due - done, mostSamples));
            renderBlock(buffer.data(), n);
            done += n;
            goOn = rendered(buffer.data(), n) && goOn;
        }
    }
}
