/*
 * Feeds blocks through OutputStage::process, which changes the samples in place, and checks them
 * together with the state kept between calls: the high-pass values and the hiss seed and level.
 * With the clock volume left alone a block takes the bypass path; at the bottom of the slider it
 * goes through the filter, the attenuation and the optional make-up. The gains behind this are
 * checked directly through blockGains, and toPcm16 stands apart.
 */
#include "emu/output_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(OutputStage, SliderFigures) {
    // Clock volumes outside 0 to 1 count as the nearest end. At 0 the attenuation is 46 dB, a gain
    // of 0.0050119; the make-up is 46 dB plus half of the 36 dB above 10, so 64 dB, a factor of
    // 1584.893.
    const struct {
        float clockVolume;
        bool makeUp;
        bool bypass;
        float attenuationDb, gain, makeUpGain;
    } cases[] = {
        {1.0f, true, true, 0.0f, 1.0f, 1.0f},
        {1.5f, true, true, 0.0f, 1.0f, 1.0f},
        {0.0f, true, false, -46.0f, 0.0050119f, 1584.893f},
        {-0.5f, true, false, -46.0f, 0.0050119f, 1584.893f},
        {0.0f, false, false, -46.0f, 0.0050119f, 1.0f},
        {0.5f, true, false, -17.68f, 0.1306f, 11.92f},
        {0.8f, true, false, -6.6522f, 0.46493f, 2.15084f},
    };
    for (const auto& c : cases) {
        const auto gains = OutputStage::blockGains(c.clockVolume, c.makeUp);
        EXPECT_EQ(gains.bypass, c.bypass) << c.clockVolume;
        EXPECT_NEAR(gains.attenuationDb, c.attenuationDb, 0.01) << c.clockVolume;
        EXPECT_NEAR(gains.gain, c.gain, c.gain * 0.002) << c.clockVolume;
        EXPECT_NEAR(gains.makeUp, c.makeUpGain, c.makeUpGain * 0.002) << c.clockVolume;
    }
    // While the attenuation is 10 dB or less (s of about 0.705 or more) the
    // make-up exactly undoes it; below, it adds half the excess on top.
    for (float s : {0.71f, 0.8f, 0.95f}) {
        const auto gains = OutputStage::blockGains(s, true);
        EXPECT_NEAR(gains.gain * gains.makeUp, 1.0f, 1e-5f) << s;
    }
    const auto low = OutputStage::blockGains(0.3f, true);
    const float excessDb = -low.attenuationDb - 10.0f;
    EXPECT_NEAR(20.0f * std::log10(low.gain * low.makeUp), excessDb * 0.5f, 0.01f);
}

// 0.3 times 4 is 1.2 and still comes out as 0.6, so this path does not limit the signal at 1
// before the volume.
TEST(OutputStage, BypassIsGainTimesVolumeAndLeavesTheFilterAlone) {
    OutputStage stage;
    stage.volume = 0.5f;
    std::vector<float> samples = {0.1f, -0.2f, 0.3f};
    stage.process(samples.data(), 3);
    EXPECT_EQ(samples,
              (std::vector<float>{0.1f * 4.0f * 0.5f, -0.2f * 4.0f * 0.5f, 0.3f * 4.0f * 0.5f}));
    EXPECT_EQ(stage.highPassInput, 0.0f);
    EXPECT_EQ(stage.highPassOutput, 0.0f);
}

TEST(OutputStage, BottomOfTheSlider) {
    // With make-up the attenuated signal comes back clipped within the volume;
    // without it, it stays tiny.
    for (bool makeUp : {true, false}) {
        OutputStage stage;
        stage.clockVolume = 0.0f;
        stage.makeUpVolume = makeUp;
        stage.volume = 0.8f;
        std::vector<float> samples(4800);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = 0.2f * std::sin(static_cast<float>(i) * 0.05f);
        }
        stage.process(samples.data(), static_cast<int>(samples.size()));
        float peak = 0.0f;
        for (float sample : samples) {
            peak = std::max(peak, std::fabs(sample));
        }
        if (makeUp) {
            EXPECT_LE(peak, 0.8f);
            EXPECT_GT(peak, 0.3f); // what the dead zone leaves, boosted into the clipper
        } else {
            // 0.2 times 4, 0.0050119 and 0.8 is about 0.0032; the 1.1 leaves a tenth of room.
            EXPECT_LT(peak, 0.8f * 4 * 0.2f * 0.0050119f * 1.1f);
        }
        EXPECT_NE(stage.highPassInput, 0.0f);
    }
}

TEST(OutputStage, HissGenerator) {
    OutputStage stage;
    stage.hiss = true;
    stage.volume = 1.0f;
    float samples[3] = {0, 0, 0};
    // Each sample draws once: a seed is the one before times 1664525 plus 1013904223, modulo 2^32.
    // The level goes 0.35 of the way from its last value to the seed scaled to -1 to 1: 0xCD305E6A
    // scales to 0.603, which takes -0.02936 to 0.19198.
    const uint32_t seeds[3] = {0x75432777, 0xCD305E6A, 0x25DBFAC1};
    const float levels[3] = {-0.02936f, 0.19198f, -0.12169f};
    for (int i = 0; i < 3; ++i) {
        stage.process(&samples[i], 1);
        EXPECT_EQ(stage.hissSeed, seeds[i]) << i;
        EXPECT_NEAR(stage.hissLevel, levels[i], 0.00001) << i;
        EXPECT_FLOAT_EQ(samples[i], stage.hissLevel * 0.004f * 1.7f) << i;
    }
}

TEST(OutputStage, SixteenBitConversion) {
    // The scale is 32767 and the fraction is dropped towards zero, so 0.5 gives 16383 from
    // 16383.5. -1.0 ends at -32767; input further below is held at -32768, and NaN goes there too.
    const struct {
        float in;
        int16_t out;
    } cases[] = {{1.0f, 32767},     {1.5f, 32767},       {-1.0f, -32767}, {-1.1f, -32768},
                 {0.0f, 0},         {0.5f, 16383},       {-0.5f, -16383}, {NAN, -32768},
                 {INFINITY, 32767}, {-INFINITY, -32768}, {0.00003f, 0},   {-0.00003f, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(toPcm16(c.in), c.out) << c.in;
    }
}

} // namespace
