// The audio thread's loop on a wall clock of the test's own, with a sound
// device of its own that plays a buffer every 10 ms of that clock, can
// refuse to open and can stop taking blocks: years of the program's sound
// device life in a few seconds.
#include "audio/sound_loop.h"
#include "support/allocation_counter.h"
#include "support/rom_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

class FakeWorld {
  public:
    int64_t nowUs = 0;
    std::function<void()> onTime; // the scenario, after every move of the clock
    bool woken = false;
    int rests = 0; // rests begun by the loop

    void advance(int64_t us) {
        nowUs += us;
        if (onTime) {
            onTime();
        }
    }
    // A rest moves the clock on 10 ms at a time, the scenario running at
    // each, until it is over or something wakes the loop.
    bool rest(int64_t us) {
        ++rests;
        for (int64_t left = us; left > 0 && !woken; left -= 10000) {
            advance(std::min<int64_t>(left, 10000));
        }
        const bool wasWoken = woken;
        woken = false;
        return wasWoken;
    }
    WallClock clock() {
        return WallClock{[this] { return nowUs; }, [this](int64_t us) { advance(us); },
                         [this](int64_t us) { return rest(us); }, [this] { woken = true; }};
    }
};

class FakeDevice : public SoundDevice {
  public:
    explicit FakeDevice(FakeWorld& world) : world_(world) {}
    std::vector<bool> opens; // the result of each open; after these, true
    int openCalls = 0;
    bool isOpen = false;
    bool stalled = false; // takes no blocks
    int soundBlocks = 0;  // blocks played that were not silent

    bool open() override {
        const bool ok = openCalls < static_cast<int>(opens.size()) ? opens[openCalls] : true;
        ++openCalls;
        isOpen = ok;
        return ok;
    }
    void start(const Fill& fill) override {
        for (int i = 0; i < kBuffers; ++i) {
            take(fill);
        }
    }
    int waitAndRefill(int timeoutMs, const Fill& fill) override {
        if (stalled) {
            world_.advance(int64_t{timeoutMs} * 1000);
            return 0;
        }
        world_.advance(10000); // a buffer played
        take(fill);
        return 1;
    }
    void close() override { isOpen = false; }

  private:
    FakeWorld& world_;
    int16_t samples_[kBufferSamples] = {};
    void take(const Fill& fill) {
        fill(samples_);
        for (int16_t sample : samples_) {
            if (sample != 0) {
                ++soundBlocks;
                break;
            }
        }
    }
};

class SoundLoopTest : public ::testing::Test {
  protected:
    std::filesystem::path folder = makeTemporaryFolder("quill_sound_loop_");
    std::unique_ptr<AudioEngine> engine = std::make_unique<AudioEngine>();
    FakeWorld world;
    FakeDevice device{world};

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(writeTestRomFolder(folder, 20, error)) << error;
        ASSERT_TRUE(installRomFolder(folder, *engine, error)) << error;
        auto clock = engine->lockClock();
        clock->board().setMainsPower(true);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The clock makes a sound (the amplifier's hiss) or is silent.
    void sound(bool on) {
        VClock3::ClockOptions options;
        options.hiss = on;
        engine->lockClock()->apply(options);
    }
    // Emulated time minus wall time, in ms.
    double driftMs() {
        auto clock = engine->lockClock();
        return static_cast<double>(clock->steps()) * 1000.0 / VClock3::Machine::kStepsPerSecond -
               static_cast<double>(world.nowUs) / 1000.0;
    }
    // The rest-and-wake scenario, at each move of the clock: a tenth of a
    // second of sound, silence until the device has rested restUs, then
    // wake() (false ends the scenario's waking) and sound again.
    struct RestAndWake {
        int64_t soundUntilUs = 0;
        int64_t restSinceUs = -1;
        bool woke = false; // until the device opens
    };
    template <class Wake> void restAndWake(RestAndWake& state, int64_t restUs, Wake wake) {
        if (state.soundUntilUs != 0 && world.nowUs >= state.soundUntilUs) {
            sound(false);
            state.soundUntilUs = 0;
        }
        if (device.isOpen) {
            state.restSinceUs = -1;
            state.woke = false;
            return;
        }
        if (state.restSinceUs < 0) {
            state.restSinceUs = world.nowUs;
        } else if (world.nowUs - state.restSinceUs >= restUs && !state.woke && wake()) {
            sound(true);
            state.soundUntilUs = world.nowUs + 100000;
            state.woke = true;
        }
    }
    void run() {
        engine->running = true;
        SoundLoop loop(*engine, device, world.clock());
        loop.run();
    }
};

TEST_F(SoundLoopTest, AThousandRestsAndWakesMoveNothing) {
    // Each round: a tenth of a second of sound, two seconds of silence, the
    // device closes, and after a while at rest the next sound wakes it.
    int wakes = 0;
    double worstAtRest = 0.0;
    RestAndWake scenario;
    world.onTime = [&] {
        restAndWake(scenario, 350000, [&] {
            // At rest, whoever takes the lock finds the clock within a block
            // of the wall clock.
            worstAtRest = std::max(worstAtRest, std::fabs(driftMs()));
            if (++wakes > 1000) {
                engine->running = false;
                return false;
            }
            return true;
        });
    };
    run();
    std::printf("after %d rests and wakes: at most %.2f ms from the wall clock at rest\n",
                wakes - 1, worstAtRest);
    EXPECT_GT(wakes, 1000);
    EXPECT_EQ(device.openCalls, 1001);
    EXPECT_LE(worstAtRest, 10.0);
}

// The audio thread's loop allocates nothing once it runs: a minute with
// twenty rests and wakes, a reopen that fails and a device that stalls.
TEST_F(SoundLoopTest, AMinuteOfRestsAndWakesAllocatesNothing) {
    device.opens = {true, true, true, false, true};
    int wakes = 0;
    RestAndWake scenario;
    world.onTime = [&] {
        if (world.nowUs >= 60000000) {
            engine->running = false;
            return;
        }
        device.stalled = world.nowUs >= 30000000 && world.nowUs < 30500000;
        restAndWake(scenario, 300000, [&] { return ++wakes > 0; });
    };
    engine->running = true;
    SoundLoop loop(*engine, device, world.clock());
    AllocationCounter counter;
    loop.run();
    const long allocations = counter.count();
    std::printf("a minute: %d rests and wakes, %d opens, %ld allocations on the loop\n", wakes,
                device.openCalls, allocations);
    EXPECT_GE(wakes, 20);
    EXPECT_GE(device.openCalls, 20);
    EXPECT_EQ(allocations, 0);
}

TEST_F(SoundLoopTest, ADeviceThatFailsIsTriedEveryTwoSecondsAndTheSoundIsPlayed) {
    const struct {
        const char* name;
        std::vector<bool> opens;
        bool atStart;      // the first open is at the program's start
        int failedReopens; // after a rest, with a sound waiting
    } cases[] = {
        {"no device at the start, then one", {false, false, true}, true, 0},
        {"a reopen fails once", {true, false, true}, false, 1},
        {"a reopen fails three times", {true, false, false, false, true}, false, 3},
    };
    for (const auto& c : cases) {
        SetUp();
        device.opens = c.opens;
        device.openCalls = 0;
        device.soundBlocks = 0;
        // What the program's tick would see of the device.
        std::vector<bool> told;
        bool woke = false;
        int64_t wokeAtUs = 0;
        world.onTime = [&] {
            if (engine->soundDeviceTried &&
                (told.empty() || told.back() != engine->soundDeviceOpen.load())) {
                told.push_back(engine->soundDeviceOpen.load());
            }
            if (!woke && !c.atStart && device.openCalls == 1 && !device.isOpen &&
                world.nowUs > 3000000) {
                sound(true); // the alarm, while the device rests
                woke = true;
                wokeAtUs = world.nowUs;
            }
            if (c.atStart && !woke && world.nowUs > 1000000) {
                sound(true);
                woke = true;
                wokeAtUs = world.nowUs;
            }
            if (woke && world.nowUs > wokeAtUs + 10000000) {
                engine->running = false;
            }
        };
        run();
        EXPECT_EQ(device.openCalls, static_cast<int>(c.opens.size())) << c.name;
        // Told once each way: no device, then the device back.
        const std::vector<bool> expected =
            c.atStart ? std::vector<bool>{false, true} : std::vector<bool>{true, false, true};
        EXPECT_EQ(told, expected) << c.name;
        EXPECT_GT(device.soundBlocks, 100) << c.name; // the sound is heard once it opens
        sound(false);
        engine = std::make_unique<AudioEngine>();
        world = FakeWorld{};
    }
}

// Through an alarm's or a chime's quiet seconds the device stays open; once
// the clock says nothing more comes, two silent seconds rest it.
TEST_F(SoundLoopTest, TheDeviceStaysOpenWhileASoundComesSoon) {
    bool alarmSounding = true;
    engine->soundComesSoon = [&](const VClock3::Clock&) { return alarmSounding; };
    bool openAtFive = false;
    world.onTime = [&] {
        sound(world.nowUs < 100000); // a beep, then the alarm's pause
        if (world.nowUs >= 5000000 && !openAtFive) {
            openAtFive = device.isOpen;
            alarmSounding = false; // the alarm stopped
        }
        if (world.nowUs > 8000000) {
            engine->running = false;
        }
    };
    run();
    EXPECT_TRUE(openAtFive) << "the device rested within the alarm";
    EXPECT_EQ(device.openCalls, 1);
    EXPECT_FALSE(device.isOpen) << "no rest once the alarm was over";
}

// At rest the loop looks at the clock about once a second, and whoever
// takes the lock (the program's tick, five times a second) finds the clock
// within a block of the wall clock.
TEST_F(SoundLoopTest, AtRestTheLoopLooksOnceASecondAndEveryReadIsOnTime) {
    int restsAtTen = 0;
    int reads = 0;
    double worst = 0.0;
    world.onTime = [&] {
        if (world.nowUs == 10000000) {
            restsAtTen = world.rests;
        }
        if (world.nowUs >= 10000000 && world.nowUs % 200000 == 0) {
            worst = std::max(worst, std::fabs(driftMs()));
            ++reads;
        }
        if (world.nowUs >= 60000000) {
            engine->running = false;
        }
    };
    run();
    EXPECT_FALSE(device.isOpen);
    EXPECT_EQ(device.openCalls, 1);
    EXPECT_LE(world.rests - restsAtTen, 51) << "rests in the last 50 s";
    EXPECT_GE(reads, 250);
    EXPECT_LE(worst, 10.0);
}

// A press while the device rests wakes the loop: what the button starts
// opens the device within a tenth of a second of the clock starting it,
// not at the end of the loop's second-long rest.
TEST_F(SoundLoopTest, APressAtRestIsHeardAsSoonAsWhilePlaying) {
    int64_t pressedAtUs = -1;
    int64_t openedAtUs = -1;
    int64_t spokeAtUs = -1; // the clock's first sound, handed to the device
    world.onTime = [&] {
        if (pressedAtUs < 0 && world.nowUs >= 4020000 && !device.isOpen) {
            // Just after the loop began a rest.
            engine->lockClock()->press(ClockButton::Time, 300);
            pressedAtUs = world.nowUs;
        }
        if (pressedAtUs >= 0 && openedAtUs < 0 && device.isOpen) {
            openedAtUs = world.nowUs;
        }
        if (world.nowUs >= 8000000) {
            engine->running = false;
        }
    };
    engine->onDeviceBlock = [&](const int16_t* samples, int count) {
        for (int i = 0; i < count && spokeAtUs < 0 && pressedAtUs >= 0; ++i) {
            if (samples[i] != 0) {
                spokeAtUs = world.nowUs;
            }
        }
    };
    run();
    ASSERT_GE(pressedAtUs, 0);
    ASSERT_GE(openedAtUs, 0) << "the press was never heard";
    ASSERT_GE(spokeAtUs, 0);
    // The test program starts talking within a few ms of the press.
    EXPECT_LE(spokeAtUs - pressedAtUs, 150000);
}

TEST_F(SoundLoopTest, ADeviceThatStopsTakingBlocksIsLostAndFoundAgain) {
    bool stalledOnce = false;
    std::vector<bool> told;
    world.onTime = [&] {
        if (engine->soundDeviceTried &&
            (told.empty() || told.back() != engine->soundDeviceOpen.load())) {
            told.push_back(engine->soundDeviceOpen.load());
        }
        if (!stalledOnce && world.nowUs > 500000) {
            sound(true);
            device.stalled = true;
            stalledOnce = true;
        }
        if (device.stalled && world.nowUs > 4000000) {
            device.stalled = false; // the device is back; the next open works
        }
        if (world.nowUs > 6000000) {
            sound(false); // quiet again: the device rests
        }
        if (world.nowUs > 12000000) {
            engine->running = false;
        }
    };
    run();
    EXPECT_EQ(told, (std::vector<bool>{true, false, true}));
    EXPECT_GE(device.openCalls, 2);
    EXPECT_GT(device.soundBlocks, 100);
    // The clock kept time through it all: at rest it is within a block of
    // the wall clock.
    EXPECT_FALSE(device.isOpen);
    EXPECT_LE(std::fabs(driftMs()), 10.0);
}

} // namespace
