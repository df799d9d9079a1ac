/*
 * Drives the speech chip through its CTL and PDC lines and one sample at a time, and checks its
 * arithmetic, commands, power-up garbage and reading of frames. SpeechDriver joins a chip to a ROM
 * image, and SpeechBits packs frames into the bytes of such an image. A speaking test loads an
 * address, strobes a speak command and then calls nextSample, since samples, not commands, move
 * the frame timing. Other tests set the chip's fields directly to start from a chosen state.
 */
#include "emu/lattice.h"
#include "support/speech_fixture.h"

#include <gtest/gtest.h>

namespace {

using Chip = SpeechChip;

// --------------------------------------------------------------- arithmetic

TEST(SpeechChip, FixedPointMultiply) {
    // The first factor wraps to 10 bits and the second to 15, both signed, and the product is
    // divided by 512, rounding down. So 600 counts as -424, and -42400 / 512 = -82.8 gives -83;
    // 20000 counts as -12768, which times 10 gives -250.
    const struct {
        int32_t a, b, product;
    } cases[] = {
        {-501, 16383, -16032}, {600, 100, -83}, {10, 20000, -250},
        {511, 16383, 16351},   {-1, 1, -1},     {0, -16384, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Chip::mul(c.a, c.b), c.product) << c.a << " x " << c.b;
    }
}

TEST(SpeechChip, OutputValues) {
    // The filter value wraps to 15 bits, is clipped to -2048 to 2047 and loses its low four bits;
    // the rest is shifted up by 4 and its own upper bits fill the gap. 100 becomes 96, then 1536 +
    // 12 = 1548. 20000 wraps to -12768 before the clip, hence the lowest sample and not the
    // highest.
    const struct {
        int32_t filter;
        int16_t sample;
    } cases[] = {
        {100, 1548},    {-17, -259},      {5000, 32767},   {20000, -32768},
        {2047, 32767},  {-2048, -32768},  {-1, -1},        {0, 0},
        {2032, 32767},  {2031, 32509},    {2048, 32767},   {-2049, -32768},
        {16383, 32767}, {-16384, -32768}, {16384, -32768}, {32767, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Chip::outputValue(c.filter), c.sample) << c.filter;
    }
}

#if defined(__SSE2__)
// The lattice four stages at a time gives what it gives stage by stage, over
// long runs from random coefficients, delayed values and inputs at and near
// their limits (coefficients within 10 bits, delayed values within 15, the
// top stage's input within what energy times excitation gives).
TEST(SpeechChip, LatticeInLanesMatchesStageByStage) {
    // The fixed seed gives the same numbers each time, so the run and sample in a failure message
    // can be reproduced.
    uint32_t state = 12345;
    auto draw = [&state](int low, int high) {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat in short cycles, so they are shifted out before
        // the remainder is taken.
        return low + static_cast<int>((state >> 8) % static_cast<uint32_t>(high - low + 1));
    };
    for (int run = 0; run < 400; ++run) {
        Lattice::Coefficients k;
        for (int16_t& value : k) {
            // One run in eight has only extreme coefficients and, below, one in five only extreme
            // inputs; the ten runs divisible by 40 combine both.
            value =
                static_cast<int16_t>(run % 8 == 0 ? (draw(0, 1) ? 511 : -512) : draw(-512, 511));
        }
        Lattice::Delayed byStage{};
        for (int32_t& value : byStage) {
            value = draw(-16384, 16383);
        }
        Lattice::Delayed inLanes = byStage;
        for (int sample = 0; sample < 500; ++sample) {
            const int32_t top = run % 5 == 0 ? (draw(0, 1) ? 1824 : -1824) : draw(-1824, 1824);
            const int32_t expected = Lattice::stepByStage(k, byStage, top);
            ASSERT_EQ(Lattice::stepInLanes(k, inLanes, top), expected) << run << " " << sample;
            // The state is compared after each sample too, since a wrong delayed value may reach
            // the output only some samples later.
            ASSERT_EQ(inLanes, byStage) << run << " " << sample;
        }
    }
}
#endif

TEST(SpeechChip, NoiseRegisterWhileTalking) {
    SpeechDriver d;
    d.chip.talking = true; // unvoiced excitation: previousUnvoiced after reset
    // The excitation's sign comes from bit 0 of the register as the previous sample left it:
    // 0x1C97 ends in 1, so the third sample gets -64, and 0x1080 ends in 0, so the fourth gets 64.
    // The register after the fourth is not checked, and its 0 is a filler.
    const struct {
        uint16_t noiseAfter;
        int16_t excitation;
    } expected[] = {{0x0F25, -64}, {0x1C97, -64}, {0x1080, -64}, {0, 64}};
    for (int i = 0; i < 4; ++i) {
        d.chip.nextSample();
        EXPECT_EQ(d.chip.excitation, expected[i].excitation) << "sample " << i;
        if (i < 3) {
            EXPECT_EQ(d.chip.noise, expected[i].noiseAfter) << "sample " << i;
        }
    }
}

// A resting chip's samples counted in one go move its timing exactly as
// many idle samples one by one, from wherever a reset or a command left it.
TEST(SpeechChip, RestingSamplesInOneGoKeepTheTiming) {
    const struct {
        uint8_t subcycle, subcycleReset, paramCounter, interpPeriod;
    } starts[] = {{0, 1, 0, 0},  {1, 1, 0, 0}, {2, 1, 11, 7}, {1, 1, 12, 7},
                  {0, 0, 12, 3}, {2, 0, 5, 6}, {0, 1, 12, 0}};
    // The counts lie around one period of 25 samples and one frame of 200, the lengths with a
    // subcycleReset of 1. The longest also go round many of the 304-sample frames that a
    // subcycleReset of 0 gives.
    const uint32_t counts[] = {0, 1, 2, 3, 24, 25, 26, 199, 200, 201, 4000, 123457};
    for (const auto& start : starts) {
        for (uint32_t count : counts) {
            SpeechDriver bulk, single;
            for (SpeechDriver* d : {&bulk, &single}) {
                d->chip.subcycle = start.subcycle;
                d->chip.subcycleReset = start.subcycleReset;
                d->chip.paramCounter = start.paramCounter;
                d->chip.interpPeriod = start.interpPeriod;
                ASSERT_TRUE(d->chip.resting());
            }
            bulk.chip.restingSamples(count);
            for (uint32_t i = 0; i < count; ++i) {
                single.chip.nextSample();
            }
            const auto timing = [](const Chip& chip) {
                return std::vector<int>{chip.subcycle, chip.paramCounter, chip.interpPeriod};
            };
            EXPECT_EQ(timing(bulk.chip), timing(single.chip))
                << count << " samples from subcycle " << int{start.subcycle} << " (reset "
                << int{start.subcycleReset} << "), parameter " << int{start.paramCounter}
                << ", period " << int{start.interpPeriod};
        }
    }
}

// ---------------------------------------------------------- command interface

TEST(SpeechChip, OnlyFallingEdgesRunCommands) {
    SpeechDriver d;
    d.chip.setCtl(Chip::kSpeak);
    d.chip.setPdc(false); // same level as after reset
    d.chip.setPdc(true);  // rising
    EXPECT_FALSE(d.chip.speakPending);
    d.chip.setPdc(true); // repeated
    EXPECT_FALSE(d.chip.speakPending);
    d.chip.setPdc(false);
    EXPECT_TRUE(d.chip.speakPending);
    // Bit 0 of CTL is ignored: 1 is RESET like 0.
    d.strobe(1);
    EXPECT_FALSE(d.chip.speakPending);
    d.strobe(Chip::kSpeak | 1);
    EXPECT_TRUE(d.chip.speakPending);
    EXPECT_EQ(d.chip.subcycleReset, 1);
    d.strobe(Chip::kSpeakSlow | 1);
    EXPECT_EQ(d.chip.subcycleReset, 0);
}

TEST(SpeechChip, ReadBitOutputAndTestTalkBusModes) {
    std::vector<unsigned char> image(4096, 0);
    image[0x200] = 0x05; // bits out 1, 0, 1, 0
    SpeechDriver d(image);
    d.loadAddress(0x200);
    d.strobe(Chip::kReadBit); // dummy
    for (int i = 0; i < 4; ++i) {
        d.strobe(Chip::kReadBit);
    }
    EXPECT_EQ(d.chip.readBitRegister, 0x5); // first bit read in bit 0
    // OUTPUT sets mode 4, and the falling edges after it step the mode instead of running a
    // command: 4 to 3, where the chip drives CTL with the bits read, then 3 to 0.
    d.strobe(Chip::kOutput);
    EXPECT_EQ(d.chip.busMode, 4);
    d.chip.setCtl(0xA);
    EXPECT_EQ(d.chip.readCtl(), 0xA); // mode 4 still shows CTL
    d.strobe(0xE);                    // the edge only steps the mode
    EXPECT_EQ(d.chip.busMode, 3);
    EXPECT_EQ(d.chip.readCtl() & 1, 1);
    EXPECT_EQ(d.chip.readCtl(), 0x5);
    d.strobe(Chip::kSpeak); // steps back to 0, runs nothing
    EXPECT_EQ(d.chip.busMode, 0);
    EXPECT_FALSE(d.chip.speakPending);

    // TEST TALK leads through mode 1 back to 0. Mode 1 shows the talk status in bit 0: 0 here, and
    // 1 after the SPEAK below, although no sample has been made since.
    d.strobe(Chip::kTestTalk);
    d.strobe(0);
    EXPECT_EQ(d.chip.busMode, 1);
    EXPECT_EQ(d.chip.readCtl(), 0);
    d.strobe(0); // back to 0
    d.strobe(Chip::kSpeak);
    d.strobe(Chip::kTestTalk);
    d.strobe(0);
    EXPECT_EQ(d.chip.readCtl(), 1);
}

// ---------------------------------------------------------- power-up garbage

TEST(SpeechChip, GarbageBurstFromSeedOne) {
    SpeechDriver d;
    d.chip.armGarbage(1);
    d.strobe(Chip::kReset);
    EXPECT_FALSE(d.chip.garbagePending);
    EXPECT_EQ(d.chip.garbageCountdown, 1329);
    EXPECT_TRUE(d.chip.previousUnvoiced);
    EXPECT_EQ(d.chip.energyIndex, 14);
    EXPECT_EQ(d.chip.pitchIndex, 15);
    EXPECT_TRUE(d.chip.talking);

    // Commands are ignored, bus-mode steps still happen.
    d.strobe(Chip::kTestTalk);
    EXPECT_EQ(d.chip.busMode, 0);
    // TEST TALK was ignored, so the mode has to be set by hand to see it step.
    d.chip.busMode = 2;
    d.strobe(Chip::kReset);
    EXPECT_EQ(d.chip.busMode, 1);
    d.strobe(Chip::kReset);
    EXPECT_EQ(d.chip.garbageCountdown, 1329);

    int talkingSamples = 0;
    for (int i = 0; i < 1329; ++i) {
        // nextSample must stand first: with the operands swapped, || would skip it while the chip
        // talks and the countdown would stop. A sum of at most 1328 means that at least one sample
        // came out as -1 with the chip silent.
        talkingSamples += d.chip.nextSample() != -1 || d.chip.talking;
    }
    EXPECT_LE(talkingSamples, 1328);
    EXPECT_EQ(d.chip.garbageCountdown, 0);
    EXPECT_FALSE(d.chip.talking);
    EXPECT_EQ(d.chip.noise, 0x1FFF);
    EXPECT_EQ(d.chip.nextSample(), -1);
}

TEST(SpeechChip, GarbageIsDisarmedByAnyOtherFirstCommand) {
    const struct {
        const char* name;
        bool armed;
        std::vector<uint8_t> strobes;
        int32_t countdown;
    } cases[] = {
        {"not armed: RESET only resets", false, {Chip::kReset}, 0},
        {"armed: SPEAK first disarms", true, {Chip::kSpeak, Chip::kReset}, 0},
        {"armed: a nibble first disarms", true, {Chip::kLoadAddress}, 0},
        {"armed: RESET starts it", true, {Chip::kReset}, 1329},
    };
    for (const auto& c : cases) {
        SpeechDriver d;
        if (c.armed) {
            d.chip.armGarbage(1);
            // The strobe after LOAD ADDRESS carries address data, so a RESET code there starts no
            // burst. This case makes its own strobes and skips the loop below.
            if (c.strobes.front() == Chip::kLoadAddress) {
                d.strobe(Chip::kLoadAddress); // disarms; the nibble is next
                d.strobe(Chip::kReset);       // carried as a nibble
                EXPECT_FALSE(d.chip.garbagePending) << c.name;
                EXPECT_EQ(d.chip.garbageCountdown, 0) << c.name;
                continue;
            }
        }
        for (uint8_t ctl : c.strobes) {
            d.strobe(ctl);
        }
        EXPECT_FALSE(d.chip.garbagePending) << c.name;
        EXPECT_EQ(d.chip.garbageCountdown, c.countdown) << c.name;
    }
}

// ------------------------------------------------------------- frames

struct FrameRead {
    int sample;
    uint32_t bits;
};

// Runs until the chip falls silent, recording each frame read: the sample
// it happened at and the bits it took.
std::vector<FrameRead> speakAndRecord(SpeechDriver& d, uint8_t command, int limit = 20000) {
    d.loadAddress(0);
    d.strobe(command);
    std::vector<FrameRead> reads;
    // The chip is not yet talking right after the command, so silence counts as the end only once
    // talking has been seen.
    bool started = false;
    for (int i = 0; i < limit; ++i) {
        // A frame is read whole within one sample, so the distance the position moves is the
        // frame's size.
        uint32_t before = d.bitPosition();
        d.chip.nextSample();
        if (d.bitPosition() != before) {
            reads.push_back({i, d.bitPosition() - before});
        }
        // A talking chip may return -1 too: watch the talk status.
        started = started || d.chip.talking;
        if (started && !d.chip.talking) {
            break;
        }
    }
    return reads;
}

SpeechBits fiveFrames() {
    // The order matters: the silent frame makes the voiced one resume from silence, and the
    // unvoiced one follows a frame with all ten coefficients set, which shows what becomes of
    // those it does not carry.
    SpeechBits bits;
    bits.silentFrame();
    bits.voicedFrame(10, 12, {20, 11, 9, 8, 7, 6, 5, 4, 3, 2});
    bits.unvoicedFrame(8, {3, 4, 5, 6});
    bits.repeatFrame(9, 20);
    bits.stopFrame();
    return bits;
}

TEST(SpeechChip, FrameSizesAndLengths) {
    for (uint8_t command : {Chip::kSpeak, Chip::kSpeakSlow}) {
        SpeechDriver d(fiveFrames().bytes);
        std::vector<FrameRead> reads = speakAndRecord(d, command);
        ASSERT_EQ(reads.size(), 5u);
        // Energy takes 4 bits, the repeat flag 1, pitch 5 and the ten coefficients 5, 5, 4, 4, 4,
        // 4, 4, 3, 3, 3. A voiced frame is 10 + 39 = 49, an unvoiced one has four coefficients, 10
        // + 18 = 28, a repeat ends after the pitch, and silent and stop frames are just their
        // energy.
        const uint32_t bits[5] = {4, 49, 28, 10, 4};
        // A frame is 8 periods, of 25 samples each for SPEAK and 38 for SPEAK SLOW.
        const int frameSamples = command == Chip::kSpeak ? 200 : 304;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(reads[i].bits, bits[i]) << "frame " << i;
            if (i > 0) {
                EXPECT_EQ(reads[i].sample - reads[i - 1].sample, frameSamples) << "frame " << i;
            }
        }
        EXPECT_FALSE(d.chip.talking);
        EXPECT_FALSE(d.chip.speakPending);
    }
}

TEST(SpeechChip, FrameContentsReachTheParameters) {
    SpeechDriver d(fiveFrames().bytes);
    d.loadAddress(0);
    d.strobe(Chip::kSpeak);
    // Run to just after the voiced frame (second read), then through the
    // next period 0, where every parameter jumps to its target.
    int reads = 0;
    uint32_t position = d.bitPosition();
    while (reads < 2) {
        d.chip.nextSample();
        if (d.bitPosition() != position) {
            ++reads;
            position = d.bitPosition();
        }
    }
    EXPECT_EQ(d.chip.energyIndex, 10);
    EXPECT_EQ(d.chip.pitchIndex, 12);
    EXPECT_EQ(d.chip.kIndex[0], 20);
    EXPECT_EQ(d.chip.kIndex[9], 2);
    EXPECT_TRUE(d.chip.inhibit); // speech resumes after silence
    for (int i = 0; i < 200; ++i) {
        d.chip.nextSample();
    }
    // The unvoiced frame has just been read; period 0 before it put the
    // voiced frame's targets in place.
    EXPECT_EQ(d.chip.energy, Chip::kEnergyTable[10]);
    EXPECT_EQ(d.chip.pitch, Chip::kPitchTable[12]);
    EXPECT_EQ(d.chip.k[0], Chip::kCoefficientTable[0][20]);
    EXPECT_EQ(d.chip.k[9], Chip::kCoefficientTable[9][2]);
    EXPECT_TRUE(d.chip.unvoiced);
    EXPECT_EQ(d.chip.kIndex[4], 7); // an unvoiced frame keeps K5-K10 codes...
    // 30 samples are more than a period of 25, so each coefficient has had its step.
    for (int i = 0; i < 30; ++i) {
        d.chip.nextSample();
    }
    EXPECT_EQ(d.chip.k[4], 0); // ...but their values go to 0 at their steps
    EXPECT_EQ(d.chip.k[9], 0);
}

TEST(SpeechChip, EnergyOffsetMovesCodesWithinOneToFourteen) {
    // The offset is held to the codes 1 to 14: 13 + 3 = 16 becomes 14 and 2 - 3 = -1 becomes 1.
    // Codes 0 and 15 mark silent and stop frames and stay as they are, or a frame would change its
    // kind.
    const struct {
        int32_t offset;
        unsigned code;
        uint8_t index;
    } cases[] = {{3, 13, 14}, {3, 1, 4}, {-3, 2, 1}, {14, 15, 15}, {-14, 0, 0}, {0, 7, 7}};
    for (const auto& c : cases) {
        SpeechBits bits;
        bits.put(c.code, 4);
        bits.put(1, 1); // repeat, pitch 0 when it is read at all
        bits.put(0, 5);
        SpeechDriver d(bits.bytes);
        d.chip.energyOffset = c.offset;
        d.loadAddress(0);
        d.strobe(Chip::kSpeak);
        uint32_t position = d.bitPosition();
        // Stops at the first frame read; the cap ends the loop if none comes.
        for (int i = 0; i < 1000 && d.bitPosition() == position; ++i) {
            d.chip.nextSample();
        }
        EXPECT_EQ(d.chip.energyIndex, c.index) << c.offset << " " << c.code;
    }
}

TEST(SpeechChip, PitchPeriod) {
    for (bool extra : {true, false}) {
        SpeechDriver d; // all-zero ROM: silent frames keep the pitch code
        d.chip.talking = d.chip.speakEnable = d.chip.speakPending = true;
        d.chip.previousUnvoiced = false;
        d.chip.inhibit = false;
        d.chip.pitchIndex = 12;
        d.chip.pitch = 40;
        d.chip.pitchExtraSample = extra;
        std::vector<int> resets;
        for (int i = 0; i < 400; ++i) {
            d.chip.nextSample();
            if (d.chip.pitchCounter == 0) {
                resets.push_back(i);
            }
        }
        ASSERT_GE(resets.size(), 3u);
        // The first reset depends on where the counter started, so the period is measured between
        // later ones. With the extra sample a pitch of 40 lasts 41 samples.
        EXPECT_EQ(resets[2] - resets[1], extra ? 41 : 40);
    }
}

TEST(SpeechChip, SilentChipOnlyCountsFrames) {
    SpeechDriver d;
    // A start other than 0 shows that silence neither advances nor clears the counter.
    d.chip.pitchCounter = 7;
    uint16_t noise = d.chip.noise;
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(d.chip.nextSample(), -1);
    }
    EXPECT_EQ(d.chip.noise, noise);
    EXPECT_EQ(d.chip.pitchCounter, 7);
    EXPECT_EQ(d.chip.interpPeriod, 1); // 25 samples a period
    EXPECT_EQ(d.chip.paramCounter, 2);
}

TEST(SpeechChip, SpeakWhileTalkingRestartsTheFilterNotTheCounters) {
    SpeechDriver d(fiveFrames().bytes);
    d.loadAddress(0);
    d.strobe(Chip::kSpeak);
    // Frames are read 200 samples apart and the stop frame comes fifth, so the chip is still
    // speaking at 650.
    for (int i = 0; i < 650; ++i) {
        d.chip.nextSample();
    }
    ASSERT_TRUE(d.chip.talking);
    auto counters = [&] {
        return std::vector<int>{d.chip.subcycle, d.chip.paramCounter, d.chip.interpPeriod};
    };
    std::vector<int> before = counters();
    d.strobe(Chip::kSpeak);
    EXPECT_EQ(counters(), before);
    for (int32_t value : d.chip.x) {
        EXPECT_EQ(value, 0);
    }
    EXPECT_EQ(d.chip.energy, 0);
    EXPECT_EQ(d.chip.latchedEnergy, 0);
    EXPECT_TRUE(d.chip.zeroParams);
}

TEST(SpeechChip, LoudFramesSaturate) {
    SpeechBits bits;
    // 40 frames of 200 samples last 8000, so the 4000 below do not run past the data, which has no
    // stop frame. The coefficient codes are the highest that their 5, 4 and 3 bits hold.
    for (int i = 0; i < 40; ++i) {
        bits.voicedFrame(14, 10, {31, 31, 15, 15, 15, 15, 15, 7, 7, 7});
    }
    SpeechDriver d(bits.bytes);
    // 14 + 14 is held to 14; a result of 15 would make these stop frames.
    d.chip.energyOffset = 14;
    d.loadAddress(0);
    d.strobe(Chip::kSpeak);
    int16_t highest = 0, lowest = 0;
    for (int i = 0; i < 4000; ++i) {
        int16_t sample = d.chip.nextSample();
        highest = std::max(highest, sample);
        lowest = std::min(lowest, sample);
    }
    EXPECT_EQ(highest, 32767);
    EXPECT_EQ(lowest, -32768);
}

} // namespace
