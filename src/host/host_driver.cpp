/*
 * Plays the PC around a ClockHost in emulated time. One microsecond counter is the wall clock: run
 * and runBlock move it through advanceTo, which stops at each tick that falls due. The PC time and
 * tick count given to the host are worked out from that counter, plus the time slept.
 */
#include "host/host_driver.h"

#include <algorithm>

HostDriver::HostDriver(ClockHost& drivenHost, int64_t pcStartMs)
    : host(drivenHost), pcStartMs_(pcStartMs) {
    // The host keeps functions that point at this driver, so it must not call them once the driver
    // is gone.
    host.pcClocks.pcNowMs = [this] { return pcNowMs(); };
    host.pcClocks.tickMs = [this] { return tickMs(); };
    pacer_.start(0);
}

int64_t HostDriver::pcNowMs() const {
    const int64_t wall = wallUs_ / 1000 + sleptMs_;
    // localTimeAt is given the wall time with sleep included; a moved PC clock is added on top of
    // its answer.
    return (localTimeAt ? localTimeAt(wall) : pcStartMs_ + wall) + pcMovedMs_;
}

void HostDriver::say(const std::u16string& status) {
    if (status.empty()) {
        return;
    }
    statuses.push_back(status);
    if (onStatus) {
        onStatus(wallUs_ / 1000, status);
    }
}

void HostDriver::tick() {
    const TickOutcome outcome = host.clockTick();
    for (const std::u16string& status : outcome.statuses) {
        say(status);
    }
    for (const std::u16string& notice : outcome.notices) {
        say(notice);
    }
    say(outcome.alarmStatus);
}

void HostDriver::sleep(int64_t ms) {
    sleptMs_ += ms;
}

void HostDriver::movePcClock(int64_t ms) {
    pcMovedMs_ += ms;
}

void HostDriver::setSoundDevice(bool present) {
    host.engine_.soundDeviceOpen = present;
    host.engine_.soundDeviceTried = true;
}

void HostDriver::audioFails() {
    host.engine_.audioFailed = true;
}

uint64_t HostDriver::steps() {
    return host.engine_.lockClock()->steps();
}

void HostDriver::withClock(const std::function<void(VClock3::Clock& clock)>& see) {
    see(*host.engine_.lockClock());
}

void HostDriver::run(int64_t ms, int64_t devicePeriodUs) {
    const int64_t endUs = wallUs_ + ms * 1000;
    float block[AudioEngine::kBlockSamples];
    while (wallUs_ < endUs) {
        nextRequestUs_ = std::max(nextRequestUs_, wallUs_);
        const int64_t requestUs = nextRequestUs_;
        const int64_t renderUs =
            requestUs + pacer_.waitBeforeBlockUs(requestUs, AudioEngine::kBlockSamples);
        advanceTo(std::min(renderUs, endUs));
        // The block falls after this run. nextRequestUs_ is left alone, so the next run asks for
        // it again.
        if (renderUs > endUs) {
            return;
        }
        host.engine_.renderBlock(block, AudioEngine::kBlockSamples);
        pacer_.rendered(AudioEngine::kBlockSamples);
        if (onBlock) {
            onBlock(block, AudioEngine::kBlockSamples);
        }
        nextRequestUs_ = renderUs + devicePeriodUs;
    }
}

void HostDriver::runBlock(float* block) {
    advanceTo(wallUs_);
    host.engine_.renderBlock(block, AudioEngine::kBlockSamples);
    pacer_.rendered(AudioEngine::kBlockSamples);
    if (onBlock) {
        onBlock(block, AudioEngine::kBlockSamples);
    }
    // Multiplied before dividing to keep whole microseconds: 480 samples lasting 10 ms add 10000.
    wallUs_ += AudioEngine::kBlockSamples * int64_t{1000000} / AudioEngine::kSampleRate;
    nextRequestUs_ = wallUs_;
}

// Moves the wall clock on, running every tick that falls due.
void HostDriver::advanceTo(int64_t us) {
    // Each tick sees its own due time: going from 0 to 450 ms with a 200 ms tick, they run at 200
    // and 400. With ticking off the due time still moves on, so no backlog builds up.
    while (nextTickUs_ <= us) {
        wallUs_ = nextTickUs_;
        if (ticking) {
            tick();
        }
        nextTickUs_ += ClockHost::kTickMs * 1000;
    }
    wallUs_ = std::max(wallUs_, us);
}
