/*
 * Drives an AudioEngine by hand: a test takes the clock through lockClock(), changes it, renders
 * blocks to let emulated time pass, then looks at the clock again. One block of 480 samples is
 * 3750 steps, or 10 ms, so button times are checked exactly and without waiting. The start and
 * stop test is the one that runs the audio thread against wall time. The last test needs no
 * engine: it feeds made-up blocks to a RestingStream and checks when it may rest and which blocks
 * it keeps meanwhile.
 */
#include "audio/audio_engine.h"
#include "support/rom_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

constexpr uint64_t kStepsPerMs = 375;

// Renders blocks of 480 samples (3750 steps) until the cycle count has
// reached the target.
void renderUntil(AudioEngine& engine, uint64_t cycle) {
    // The samples are thrown away; rendering is just the way to make time pass. The lock taken in
    // the loop's condition is gone before renderBlock is called. Time moves in whole blocks, so
    // the target can be overshot: from zero, 200000 steps end at 202500, after 54 blocks.
    float block[480];
    while (engine.lockClock()->steps() < cycle) {
        engine.renderBlock(block, 480);
    }
}

bool isDown(AudioEngine& engine, int index) {
    auto clock = engine.lockClock();
    return clock->board().buttons & (1u << index);
}

TEST(AudioEngine, ButtonTiming) {
    // Each case: what happens at 0 and at a later time, and when the line
    // is seen to come up (in ms of emulated time; -1 never within 2 s).
    enum Action { Press300, HoldDown, HoldUp, PressOnHeld, ReleaseAll };
    struct Step {
        int atMs;
        Action action;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int upAtMs;
    };
    // A hold lasts at least 250 ms: let go at 100, the line stays down until 250; let go at 400,
    // it is already past that. In the fourth case the press alone would end at 310, but the hold
    // keeps the line down. releaseAllButtons does not wait for the 250 ms.
    const Case cases[] = {
        // 112500 steps is 30 blocks exactly: up at the end of block 30.
        {"press", {{0, Press300}}, 300},
        {"hold let go after 100 ms: up 250 ms after it went down",
         {{0, HoldDown}, {100, HoldUp}},
         250},
        {"hold let go after 400 ms: up at once", {{0, HoldDown}, {400, HoldUp}}, 400},
        {"press on a held button stays down", {{0, HoldDown}, {10, PressOnHeld}}, -1},
        {"releaseAllButtons", {{0, HoldDown}, {50, ReleaseAll}}, 50},
    };
    for (const Case& c : cases) {
        // A new engine for each case, so the step count starts at zero and ms below is also the
        // emulated time.
        auto engine = std::make_unique<AudioEngine>();
        const int line = static_cast<int>(ClockButton::Time);
        std::size_t next = 0;
        int upAt = -1;
        // Each turn applies the step due at ms, looks at the line, then renders up to ms + 10, so
        // a release that works at once is seen at the same ms. Step times must be rising multiples
        // of 10, or next would stay on a step that never matches.
        for (int ms = 0; ms <= 2000; ms += 10) {
            if (next < c.steps.size() && c.steps[next].atMs == ms) {
                auto clock = engine->lockClock();
                switch (c.steps[next].action) {
                case Press300:
                case PressOnHeld:
                    clock->press(static_cast<ClockButton>(line), 300);
                    break;
                case HoldDown:
                    clock->hold(static_cast<ClockButton>(line), true);
                    break;
                case HoldUp:
                    clock->hold(static_cast<ClockButton>(line), false);
                    break;
                case ReleaseAll:
                    clock->releaseAllButtons();
                    break;
                }
                ++next;
            }
            if (!isDown(*engine, line)) {
                upAt = ms;
                break;
            }
            renderUntil(*engine, static_cast<uint64_t>(ms + 10) * kStepsPerMs);
        }
        EXPECT_EQ(upAt, c.upAtMs) << c.name;
    }
}

TEST(AudioEngine, HoldUpOnAButtonNeverHeldComesUpAtOnce) {
    auto engine = std::make_unique<AudioEngine>();
    renderUntil(*engine, 200000);
    auto clock = engine->lockClock();
    // Set on the board itself, not through hold(), so there is no start of a hold to count the 250
    // ms from.
    clock->board().setButton(3, true);
    clock->hold(static_cast<ClockButton>(3), false);
    EXPECT_FALSE(clock->board().buttons & (1u << 3));
}

// A press the audio thread lets go of before the user-interface thread
// looks is still seen, once.
TEST(AudioEngine, ButtonsSeenKeepsAPressUntilLookedAt) {
    auto engine = std::make_unique<AudioEngine>();
    const unsigned snooze = 1u << static_cast<int>(ClockButton::SnoozeDate);
    const unsigned setTime = 1u << static_cast<int>(ClockButton::SetTime);
    {
        auto clock = engine->lockClock();
        clock->press(ClockButton::SnoozeDate, 300);
        clock->hold(ClockButton::SetTime, true);
        clock->hold(ClockButton::SetTime, false);
    }
    // 400 ms is past both the 300 ms press and the shortest hold, so both lines are up before
    // anyone looks.
    renderUntil(*engine, 400 * kStepsPerMs);
    auto clock = engine->lockClock();
    EXPECT_EQ(clock->board().buttons, 0u);
    EXPECT_EQ(clock->buttonsSeen(), snooze | setTime);
    // Looking clears what was seen, but a button still down is reported again, as Chime is below.
    EXPECT_EQ(clock->buttonsSeen(), 0u);
    clock->hold(ClockButton::Chime, true);
    EXPECT_EQ(clock->buttonsSeen(), 1u << static_cast<int>(ClockButton::Chime));
    EXPECT_EQ(clock->buttonsSeen(), 1u << static_cast<int>(ClockButton::Chime)) << "still held";
}

TEST(AudioEngine, StartAndStopTwiceWithoutASoundDevice) {
    auto engine = std::make_unique<AudioEngine>();
    engine->start();
    engine->start(); // a second thread would end the program here
    EXPECT_TRUE(engine->running);
    // Emulated time follows wall time in the silent loop (generously).
    const auto began = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    engine->stop();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_FALSE(engine->soundDeviceOpen);
    EXPECT_FALSE(engine->running);
    engine->stop();
    // 375000 steps are one second. The bounds are wide: the loop may fall well behind the 0.5 s
    // slept, or run up to 0.2 s ahead of the wall time.
    const double emulated = static_cast<double>(engine->lockClock()->steps()) / 375000.0;
    EXPECT_GT(emulated, 0.2);
    EXPECT_LT(emulated, wall + 0.2);
}

TEST(AudioEngine, LoadRomsConnectsTheDisplayAndColdStartRunsASecond) {
    const std::filesystem::path folder = makeTemporaryFolder("quill_engine_");
    std::string error;
    ASSERT_TRUE(writeTestRomFolder(folder, 3, error)) << error;
    auto engine = std::make_unique<AudioEngine>();
    std::string message = "untouched";
    EXPECT_FALSE(installRomFolder(folder / "nowhere", *engine, message));
    EXPECT_EQ(message, "Could not find the ROM file mp1343.u1.");
    // The failed install must leave the board with no display connected.
    EXPECT_FALSE(engine->lockClock()->board().onDisplay);
    ASSERT_TRUE(installRomFolder(folder, *engine, message));
    engine->lockClock()->coldStart();
    // coldStart ran under a lock that ended with its own statement; this one is kept for the
    // checks.
    auto clock = engine->lockClock();
    EXPECT_EQ(clock->steps(), 375000u);
    EXPECT_FALSE(clock->board().mainsOn);
    EXPECT_EQ(clock->displayReader().frameIndex, 30u);
    EXPECT_EQ(clock->displayReader().displayText, u"12:30");
    std::filesystem::remove_all(folder);
}

} // namespace

namespace {

RestingStream::Block blockOf(int16_t value) {
    RestingStream::Block block;
    block.fill(value);
    return block;
}

} // namespace

TEST(RestingStream, RestsAfterTwoSecondsOfExactSilenceAndKeepsEverySoundInOrder) {
    RestingStream stream;
    const int blocksInTwoSeconds = static_cast<int>(RestingStream::kRestAfterSamples) / 480;
    // Stops one block short of the limit, so that a single further silent block would allow the
    // rest.
    for (int i = 0; i < blocksInTwoSeconds - 1; ++i) {
        stream.played(blockOf(0));
    }
    EXPECT_FALSE(stream.mayRest());
    RestingStream::Block quiet = blockOf(0);
    quiet[479] = 1; // one sample off silence is sound
    stream.played(quiet);
    for (int i = 0; i < blocksInTwoSeconds - 1; ++i) {
        stream.played(blockOf(0));
    }
    EXPECT_FALSE(stream.mayRest()) << "the count starts again after any sound";
    stream.played(blockOf(0));
    EXPECT_TRUE(stream.mayRest());

    // Resting: silence before the first sound is dropped; from it on every
    // block waits, silent or not, in the order it was rendered.
    stream.renderedWhileResting(blockOf(0));
    EXPECT_FALSE(stream.soundWaiting());
    stream.renderedWhileResting(blockOf(5));
    stream.renderedWhileResting(blockOf(0));
    stream.renderedWhileResting(blockOf(-7));
    EXPECT_TRUE(stream.soundWaiting());
    EXPECT_FALSE(stream.mayRest()) << "a sound ends the rest";
    RestingStream::Block taken{};
    // Each block taken is reported as played, so the sounds start the silence count again: after
    // -7 it is back at zero and the stream may not rest.
    for (int16_t expected : {5, 0, -7}) {
        ASSERT_TRUE(stream.takeWaiting(taken));
        EXPECT_EQ(taken, blockOf(expected));
        stream.played(taken);
    }
    EXPECT_FALSE(stream.takeWaiting(taken));
    EXPECT_FALSE(stream.mayRest());
}
