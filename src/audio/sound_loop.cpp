/*
 * Renders the clock in blocks for a sound device, or at the wall clock's pace while none plays.
 * run alternates between play, where the device pulls blocks through fill, and runByWallClock,
 * where whoever takes the engine's lock renders the due blocks in catchUp. Both ways count each
 * block once in the same pacer, so a changeover does not restart the count. While the hook is set,
 * the pacer and the waiting blocks are touched only under the lock; otherwise only the loop uses
 * them.
 */
#include "audio/sound_loop.h"

#include "platform/clock.h"

#include <algorithm>

// The counter's frequency is fixed at boot: read once.
WallClock platformWallClock() {
    auto signal = std::make_shared<WakeSignal>();
    return WallClock{[frequency = performanceFrequency()] {
                         const int64_t counter = performanceCounter();
                         // Whole seconds and the remainder are scaled apart, because counter *
                         // 1000000 could overflow. At 10,000,000 ticks a second, 25,000,000 ticks
                         // give 2,000,000 + 500,000 us.
                         return counter / frequency * 1000000 +
                                counter % frequency * 1000000 / frequency;
                     },
                     sleepAtLeastUs, [signal](int64_t us) { return signal->waitUs(us); },
                     [signal] { signal->set(); }};
}

SoundLoop::SoundLoop(GuardedClock& engine, SoundDevice& device, WallClock clock)
    : engine_(engine), device_(device), clock_(std::move(clock)),
      pacer_(StreamFormat::kStreamAheadSamples, static_cast<int>(StreamFormat::kSampleRate)),
      rendered_(StreamFormat::kBlockSamples), fill_([this](int16_t* samples) { fill(samples); }) {}

SoundLoop::~SoundLoop() {
    // Let go of the lock's hook even when run ended by an exception.
    engine_.lockClock().letGoOf(this);
}

void SoundLoop::renderBlock() {
    soundComesSoon_ = engine_.renderBlock(rendered_.data(), StreamFormat::kBlockSamples);
    convertBlock();
}

void SoundLoop::convertBlock() {
    std::transform(rendered_.begin(), rendered_.end(), block_.begin(), toPcm16);
    pacer_.rendered(StreamFormat::kBlockSamples);
}

// The device asks for a block: one that waited while the device rested, or
// a new one once the pacer allows it.
void SoundLoop::fill(int16_t* samples) {
    // A waiting block was counted by the pacer when catchUp rendered it, so it is neither delayed
    // nor counted again.
    if (!resting_.takeWaiting(block_)) {
        for (int64_t wait = pacer_.waitBeforeBlockUs(clock_.nowUs(), StreamFormat::kBlockSamples);
             wait > 0 && engine_.running.load();
             wait = pacer_.waitBeforeBlockUs(clock_.nowUs(), StreamFormat::kBlockSamples)) {
            // Sleeps at most 10 ms at a time so that a cleared running flag is soon noticed; a
            // block is still rendered then, so samples is always filled.
            clock_.sleepUs(std::min<int64_t>(wait, 10000));
        }
        renderBlock();
    }
    resting_.played(block_);
    if (soundComesSoon_) {
        resting_.stayAwake();
    }
    std::copy(block_.begin(), block_.end(), samples);
    if (engine_.onDeviceBlock) {
        engine_.onDeviceBlock(samples, StreamFormat::kBlockSamples);
    }
}

bool SoundLoop::openDevice() {
    const bool open = device_.open();
    engine_.soundDeviceOpen = open;
    engine_.soundDeviceTried = true;
    return open;
}

bool SoundLoop::play() {
    device_.start(fill_);
    int64_t lastBackUs = clock_.nowUs();
    bool rest = false;
    while (engine_.running.load()) {
        const bool tookBlocks = device_.waitAndRefill(kWaitMs, fill_) > 0;
        const int64_t now = clock_.nowUs();
        if (tookBlocks) {
            lastBackUs = now;
        } else if (now - lastBackUs >= kStalledUs) {
            break; // the device has stopped taking blocks
        }
        if (resting_.mayRest()) {
            rest = true;
            break;
        }
    }
    // Closed to rest too: a paused stream still keeps the sound system's
    // threads busy.
    device_.close();
    return rest;
}

void SoundLoop::catchUp(VClock3::Clock& clock) {
    const int64_t now = clock_.nowUs();
    const int64_t behind = pacer_.behindSamples(now);
    // At 48000 Hz, a backlog of 5 s is 240,000 samples: 96,000 are skipped and 144,000 rendered,
    // as 300 blocks.
    if (behind > kMostCatchUpSamples) {
        pacer_.skip(behind - kMostCatchUpSamples);
    }
    bool rendered = false;
    while (pacer_.behindSamples(now) >= StreamFormat::kBlockSamples) {
        // Renders directly, since engine_.renderBlock would take the mutex the caller already
        // holds.
        clock.render(rendered_.data(), StreamFormat::kBlockSamples);
        convertBlock();
        resting_.renderedWhileResting(block_);
        rendered = true;
    }
    if (rendered) {
        soundComesSoon_ = engine_.soundComesSoonIn(clock);
    }
    // The flag is cleared so that one rest is woken for sound once, not at every later lock.
    if (wakeForSound_ && resting_.soundWaiting()) {
        wakeForSound_ = false;
        clock_.wake();
    }
}

bool SoundLoop::runByWallClock(bool resting, int64_t tryAtUs) {
    {
        auto clock = engine_.lockClock();
        clock.runByWallClock(this);
        wakeForSound_ = resting;
    }
    int64_t watchfulUntilUs = 0;
    bool openDevice = false;
    while (engine_.running.load() && !openDevice) {
        const int64_t now = clock_.nowUs();
        int64_t step = now < watchfulUntilUs ? kWatchfulStepUs : kRestStepUs;
        if (!resting) {
            // With 300 ms left until the next try, rests 300 ms; once it is overdue, 0.
            step = std::clamp<int64_t>(tryAtUs - now, 0, step);
        }
        const bool woken = clock_.restUs(step);
        // Taking the lock brings the clock up to the wall clock.
        auto clock = engine_.lockClock();
        const int64_t after = clock_.nowUs();
        openDevice = resting ? resting_.soundWaiting() : after >= tryAtUs;
        if (woken) {
            watchfulUntilUs = after + kWatchfulForUs;
        }
        // Unhooked under the same lock that found the reason to open, so no other thread can
        // render a block between the decision and the device's start.
        if (openDevice) {
            clock.runByWallClock(nullptr);
        }
    }
    return openDevice;
}

void SoundLoop::run() {
    engine_.lockClock()->setOutputRate(StreamFormat::kSampleRate);
    pacer_.start(clock_.nowUs());
    Mode mode = openDevice() ? Mode::Playing : Mode::Missing;
    int64_t nextTryUs = clock_.nowUs() + kRetryUs;
    while (engine_.running.load()) {
        if (mode == Mode::Playing) {
            if (play()) {
                mode = Mode::Resting;
            } else if (engine_.running.load()) {
                // Only a stall clears this here; through a rest it stays true although play has
                // closed the device.
                engine_.soundDeviceOpen = false;
                mode = Mode::Missing;
                nextTryUs = clock_.nowUs() + kRetryUs;
            }
            continue;
        }
        // A rest ends with a sound; a missing device is tried when due.
        if (runByWallClock(mode == Mode::Resting, nextTryUs)) {
            mode = openDevice() ? Mode::Playing : Mode::Missing;
            nextTryUs = clock_.nowUs() + kRetryUs;
        }
    }
    // When running is cleared, runByWallClock returns with the hook still set; left there, later
    // locks would go on rendering blocks after the loop has ended.
    engine_.lockClock().runByWallClock(nullptr);
}
