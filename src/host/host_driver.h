// Runs a ClockHost in emulated time, as the Windows program runs it in real
// time: the same start-up, the 200 ms tick, and a sound device that asks for
// a 480-sample block every 10 ms of a wall clock, kept on that clock by the
// same pacer the audio thread uses. The wall clock is the driver's own and
// moves only as the run goes on, so a run takes as long as the emulation
// does, and the PC's clock and tick count are made from it: the headless
// runner and the whole-program tests use it to put the PC to sleep, set its
// clock, or take its sound device away at a chosen moment.
#pragma once

#include "host/clock_host.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class HostDriver {
  public:
    // The tick count when the run starts; far from 0, as on a PC that has
    // been up a while.
    static constexpr uint64_t kStartTickMs = 5000000;

    ClockHost& host;
    // Everything the program would have told the user, in order.
    std::vector<std::u16string> statuses;
    // Sees every block the sound device would be handed, with its time.
    std::function<void(const float* samples, int count)> onBlock;
    // Sees every status as it is told, with the wall time in ms.
    std::function<void(int64_t wallMs, const std::u16string& status)> onStatus;

    // Drives the host with the PC's local time starting at pcStartMs; the
    // host's clocks are pointed at the driver's.
    HostDriver(ClockHost& host, int64_t pcStartMs);
    HostDriver(const HostDriver&) = delete;
    HostDriver& operator=(const HostDriver&) = delete;

    // Runs ms of wall time: a block whenever the device asks (every
    // devicePeriodUs) and the pacer allows, and every tick that falls due.
    void run(int64_t ms, int64_t devicePeriodUs = 10000);
    // One 480-sample block as the device asks for it every 10 ms, after
    // every tick that falls due before it: the runner's step, which keeps
    // emulated and wall time the same.
    void runBlock(float* block);
    // One tick now, its statuses told.
    void tick();
    // The PC sleeps for ms: its clock and tick count move on, nothing runs;
    // on waking the program's tick sees the gap.
    void sleep(int64_t ms);
    // The PC's clock is set by ms (a user, a time server, daylight saving);
    // the tick count runs on as it was.
    void movePcClock(int64_t ms);
    // The sound device goes away or comes back: the clock runs on by the
    // wall clock either way, as the audio thread's loop does.
    void setSoundDevice(bool present);
    // The audio thread gives up (it could not get memory).
    void audioFails();

    // The emulated time: the clock's steps.
    uint64_t steps();
    // The clock under its lock, for a tool that watches it (the runner's
    // speech and trace observers).
    void withClock(const std::function<void(VClock3::Clock& clock)>& see);

    // The PC's local time, the host's tick count and the wall time.
    int64_t pcNowMs() const;
    uint64_t tickMs() const {
        return kStartTickMs + static_cast<uint64_t>(wallUs_ / 1000 + sleptMs_);
    }
    int64_t wallMs() const { return wallUs_ / 1000; }
    // Whether the tick runs at all: a run with no PC time has nothing to
    // keep the clock to.
    bool ticking = true;
    // Replaces the PC's local time with a function of the wall time in ms
    // (a time zone with daylight saving, in tests).
    std::function<int64_t(int64_t wallMs)> localTimeAt;

    // Tells a status as the program would (empty ones are not told).
    void say(const std::u16string& status);

  private:
    int64_t pcStartMs_;
    int64_t wallUs_ = 0;
    int64_t pcMovedMs_ = 0;
    int64_t sleptMs_ = 0;
    int64_t nextRequestUs_ = 0;
    int64_t nextTickUs_ = ClockHost::kTickMs * 1000;
    StreamPacer pacer_{AudioEngine::kStreamAheadSamples,
                       static_cast<int>(AudioEngine::kSampleRate)};

    void advanceTo(int64_t us);
};
