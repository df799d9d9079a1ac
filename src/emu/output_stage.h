// What happens to the clock's sound between its speech chip and the PC:
// a fixed gain of 4, a model of the clock's VOLUME slider (an attenuator in
// front of a slightly nonlinear amplifier: a high-pass, a small dead zone
// around zero and soft clipping), an optional make-up gain that brings quiet
// slider settings back up through a further soft clipper, optional
// amplifier hiss, and last the PC volume. Single-precision throughout; the
// filter and hiss state carry on from block to block and are never reset.
#pragma once

#include <cstdint>

class OutputStage {
  public:
    // Settings.
    float volume = 0.8f;      // PC volume, 0-1
    float clockVolume = 1.0f; // the clock's slider, 0-1; 1 takes it out of the circuit
    bool hiss = false;
    bool makeUpVolume = true;

    // State.
    float highPassInput = 0.0f;
    float highPassOutput = 0.0f;
    float hissLevel = 0.0f;
    uint32_t hissSeed = 0x12345678;

    // What the slider and make-up settings come to for a block.
    struct BlockGains {
        bool bypass;
        float attenuationDb;
        float gain;
        float makeUp;
    };
    static BlockGains blockGains(float clockVolume, bool makeUpVolume);

    void process(float* samples, int count);
};

// A volume setting in percent (the PC volume, the clock's slider) as the
// stage's 0-1 gain.
inline float gainFromPercent(int percent) {
    return static_cast<float>(percent) / 100.0f;
}

// A float sample as 16-bit PCM: f x 32767, clamped, truncated toward zero.
// Inline, so that a block's conversion is one loop the compiler can widen.
// Each step a plain select, so that the compiler's minimum and maximum take
// them (a NaN fails the first test and becomes -32768).
inline int16_t toPcm16(float sample) {
    float scaled = sample * 32767.0f;
    scaled = scaled >= -32768.0f ? scaled : -32768.0f;
    scaled = scaled > 32767.0f ? 32767.0f : scaled;
    return static_cast<int16_t>(static_cast<int32_t>(scaled));
}
