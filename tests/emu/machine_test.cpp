#include "emu/machine.h"
#include "support/open_rom_set.h"
#include "support/speech_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using VClock3::Machine;

constexpr unsigned line(ClockButton button) {
    return static_cast<unsigned>(button);
}

// A machine running an output rate of one sample a step, so run(n) is n
// steps; with no program loaded the core runs empty instructions and the
// board lines are driven by calling the core's callbacks directly.
struct SteppedMachine {
    Machine machine;
    std::vector<float> out;
    SteppedMachine() { machine.setOutputRate(Machine::kStepsPerSecond); }
    void steps(int count) {
        out.resize(static_cast<std::size_t>(count));
        machine.run(out.data(), count);
    }
};

// --------------------------------------------------------------- key matrix

TEST(Machine, KeyMatrix) {
    struct Case {
        ClockButton button;
        uint32_t columns; // R lines selecting the column
        unsigned row;     // K value
    };
    const Case cases[] = {
        {ClockButton::Time, 1u << 0, 1},          {ClockButton::SnoozeDate, 1u << 0, 2},
        {ClockButton::Unconnected, 1u << 0, 4},   {ClockButton::Alarm2OnOff, 1u << 1, 1},
        {ClockButton::Alarm1OnOff, 1u << 1, 2},   {ClockButton::Announce, 1u << 1, 4},
        {ClockButton::SetAlarm2, 1u << 2, 1},     {ClockButton::SetAlarm1, 1u << 2, 2},
        {ClockButton::Chime, 1u << 2, 4},         {ClockButton::MinuteReverse, 1u << 3, 1},
        {ClockButton::MinuteForward, 1u << 3, 2}, {ClockButton::SetTime, 1u << 3, 4},
        {ClockButton::HourReverse, 1u << 8, 1},   {ClockButton::HourForward, 1u << 8, 2},
        {ClockButton::SetCalendar, 1u << 8, 4},
    };
    const uint32_t allColumns[] = {1u << 0, 1u << 1, 1u << 2, 1u << 3, 1u << 4, 1u << 8};
    for (const Case& c : cases) {
        Machine m;
        m.setMainsPower(false);
        m.setButton(line(c.button), true);
        for (uint32_t column : allColumns) {
            m.core.writeR(column);
            const unsigned expected = column == c.columns ? c.row : 0;
            EXPECT_EQ(m.core.readK(), expected)
                << clockButtonName(line(c.button)) << " column " << column;
        }
    }
    // Two columns at once read the OR of their rows.
    Machine m;
    m.setMainsPower(false);
    m.setButton(line(ClockButton::Time), true);
    m.setButton(line(ClockButton::SetCalendar), true);
    m.core.writeR((1u << 0) | (1u << 8));
    EXPECT_EQ(m.core.readK(), 1 | 4);
    // The straps 0, 1, 1 read 0 on column 4; others show.
    m.setButton(line(ClockButton::Time), false);
    m.setButton(line(ClockButton::SetCalendar), false);
    m.core.writeR(1u << 4);
    EXPECT_EQ(m.core.readK(), 0);
    m.optionStraps = {1, 0, 0};
    EXPECT_EQ(m.core.readK(), 7);
}

TEST(Machine, MainsAndSpeechBitOnK) {
    SteppedMachine s;
    Machine& m = s.machine;
    // Mains on: K8 high for the first 3125 steps of each 60 Hz period.
    EXPECT_EQ(m.core.readK(), 8);
    s.steps(3124);
    EXPECT_EQ(m.core.readK(), 8);
    s.steps(1);
    EXPECT_EQ(m.core.readK(), 0);
    s.steps(3125);
    EXPECT_EQ(m.core.readK(), 8);
    m.setMainsPower(false);
    EXPECT_EQ(m.core.readK(), 0);
    // The speech chip drives K4 with CTL bit 0 in bus mode 0.
    m.core.writeO(1);
    EXPECT_EQ(m.core.readK(), 4);
    m.core.writeO(2);
    EXPECT_EQ(m.core.readK(), 0);
}

// ----------------------------------------------------------- garbage arming

TEST(Machine, GarbageArming) {
    Machine m;
    m.garbageGenerator = 5;
    m.setMainsPower(true); // already on: nothing
    EXPECT_FALSE(m.speechChip.garbagePending);
    m.setMainsPower(false);
    m.reset(); // mains off: not armed
    EXPECT_FALSE(m.speechChip.garbagePending);
    m.setMainsPower(true);
    EXPECT_TRUE(m.speechChip.garbagePending);
    EXPECT_EQ(m.speechChip.garbageSeed, 5u * 1664525u + 1013904223u);
    const uint32_t afterOne = m.garbageGenerator;
    m.setMainsPower(true); // twice arms once
    EXPECT_EQ(m.garbageGenerator, afterOne);
    m.reset(); // mains on: armed again
    EXPECT_NE(m.garbageGenerator, afterOne);

    Machine off;
    off.garbageEnabled = false;
    off.setMainsPower(false);
    off.setMainsPower(true);
    off.reset();
    EXPECT_FALSE(off.speechChip.garbagePending);

    Machine zero;
    zero.garbageGenerator = 0x25D60FE5; // the next draw is 0
    zero.reset();
    EXPECT_EQ(zero.garbageGenerator, 0u);
    EXPECT_EQ(zero.speechChip.garbageSeed, 1u);
}

// ------------------------------------------------------ clocks and samples

TEST(Machine, SpeechClockIsClampedAndSetsTheRatio) {
    const struct {
        uint32_t asked, stored;
        float ratio;
    } cases[] = {
        {20000, 40000, 500.0f / 48000.0f},
        {5000000, 3840000, 1.0f},
        {640000, 640000, 8000.0f / 48000.0f},
    };
    for (const auto& c : cases) {
        Machine m;
        m.setSpeechClock(c.asked);
        EXPECT_EQ(m.speechClockHz, c.stored);
        EXPECT_EQ(m.soundPath.ratio, c.ratio);
        EXPECT_EQ(m.soundPath.reciprocal, 1.0f / c.ratio);
    }
}

TEST(Machine, OneBlockIs3750StepsAnd80SpeechSamples) {
    Machine m;
    std::vector<float> out(480, -9.0f);
    m.run(out.data(), 480);
    EXPECT_EQ(m.cycleCount, 3750u);
    EXPECT_EQ(m.soundPath.idleRun, 80u); // one -1 per speech sample of the silent chip
    EXPECT_EQ(m.speechAccumulator, 0u);
    // The primed 0.0 first, then the silent chip's -1 as -1/32768, mixed
    // at a quarter.
    EXPECT_EQ(out[0], 0.0f);
    for (float sample : out) {
        EXPECT_LE(sample, 0.0f);
        EXPECT_GE(sample, -0.25f / 32768.0f);
    }
}

TEST(Machine, BeeperMix) {
    // R10 high all the time: a quarter of full scale.
    SteppedMachine held;
    held.machine.soundPath.speechWeight = 0.0f;
    held.machine.core.writeR(1u << 10);
    held.steps(10);
    EXPECT_EQ(held.out[9], 0.25f);

    // R10 toggled every instruction, with 12 steps per output sample.
    Machine m;
    std::string program = ".page 15\n";
    for (int i = 0; i < 32; ++i) {
        program += "SETR\nRSTR\n";
    }
    RomSet romSet;
    AssembledProgram assembled;
    std::string error;
    ASSERT_TRUE(openRomSet(program, openMicroPlaText(), romSet, assembled, error)) << error;
    m.core.install(romSet);
    m.core.buildDecodeTables();
    m.core.y = 10;
    m.reset();
    m.setOutputRate(Machine::kStepsPerSecond / 12);
    m.soundPath.speechWeight = 0.0f; // the silent chip's -1 would add -1/32768
    std::vector<float> out(40);
    m.run(out.data(), 40);
    for (int i = 4; i < 40; ++i) {
        EXPECT_EQ(out[i], 0.125f) << i;
    }
}

// ------------------------------------------------------------- display frames

TEST(Machine, DisplayFramesAndTheOneThirtySecondRule) {
    for (int litSteps : {390, 391}) {
        SteppedMachine s;
        std::vector<std::pair<uint64_t, VClock3::Display>> frames;
        s.machine.onDisplay = [&](const VClock3::Display& frame) {
            frames.emplace_back(s.machine.cycleCount, frame);
        };
        s.steps(100);
        s.machine.core.writeO(0x06);
        s.machine.core.writeR((1u << 0) | (1u << 6)); // digit 0 with the R6 line
        s.steps(litSteps);
        s.machine.core.writeR(0);
        s.steps(12500 - 100 - litSteps + 12500);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].first, 12500u);
        EXPECT_EQ(frames[1].first, 25000u);
        const uint16_t expected = litSteps == 391 ? 0x106 : 0;
        EXPECT_EQ(frames[0].second.digits[0], expected) << litSteps;
        EXPECT_EQ(frames[1].second.digits[0], 0);
    }
}

// ---------------------------------------------------------------- talking

TEST(Machine, TalkingFollowsTheChipAndTheBeeper) {
    Machine m;
    std::vector<float> out(480);
    // 2000 idle speech samples (25 blocks of 80) after the start.
    for (int block = 1; block <= 25; ++block) {
        m.run(out.data(), 480);
        EXPECT_EQ(m.talking, block < 25) << block;
    }
    // The chip talking: any sample other than -1.
    m.speechChip.talking = true;
    m.run(out.data(), 480);
    EXPECT_TRUE(m.talking);
    m.speechChip.reset();
    for (int block = 0; block < 25; ++block) {
        m.run(out.data(), 480);
    }
    EXPECT_FALSE(m.talking);
    // The beeper counts as talking.
    m.core.writeR(1u << 10);
    m.run(out.data(), 1);
    EXPECT_TRUE(m.talking);
    // count 0 only recomputes.
    m.run(out.data(), 0);
    EXPECT_TRUE(m.talking);
}

TEST(Machine, SilentSpeechIsResampledWithItsQueueTrimmed) {
    // A silent chip queues -1 (as -1/32768) for every speech sample; after
    // the primed 0.0 the output settles on a quarter of that.
    Machine m;
    std::vector<float> out(48000);
    m.run(out.data(), 48000);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[47999], -0.25f / 32768.0f);
    EXPECT_LE(m.queuedSamples(), 9u);
    EXPECT_EQ(m.cycleCount, 375000u);
    // A lower output rate takes several speech samples per output sample;
    // the trim still bounds the queue.
    m.setOutputRate(1000);
    m.run(out.data(), 100);
    EXPECT_LE(m.queuedSamples(), 16u);
}

} // namespace
