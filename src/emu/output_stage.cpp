#include "emu/output_stage.h"

#include <cmath>

OutputStage::BlockGains OutputStage::blockGains(float clockVolume, bool makeUpVolume) {
    float s = clockVolume;
    if (s < 0.0f) {
        s = 0.0f;
    } else if (s > 1.0f) {
        s = 1.0f;
    }
    const bool bypass = s >= 1.0f;
    // Attenuation in dB: 0 at the top of the slider, -46 at the bottom.
    const float a = -46.0f - (powf(s, 0.7f) * -46.0f);
    const float gain = bypass ? 1.0f : powf(10.0f, a / 20.0f);
    float makeUp = 1.0f;
    if (makeUpVolume && !bypass) {
        const float t = a < -10.0f ? (-a - 10.0f) * 0.5f : 0.0f;
        makeUp = powf(10.0f, (t - a) / 20.0f);
    }
    return BlockGains{bypass, a, gain, makeUp};
}

void OutputStage::process(float* samples, int count) {
    const BlockGains block = blockGains(clockVolume, makeUpVolume);
    const bool bypass = block.bypass;
    const float gain = block.gain;
    const float makeUp = block.makeUp;

    if (bypass && !hiss) {
        // The slider out of the circuit and no hiss: the gains alone, in the
        // order the full path applies them.
        const float pcVolume = volume;
        for (int i = 0; i < count; ++i) {
            samples[i] = (samples[i] * 4.0f) * pcVolume;
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        float x = samples[i] * 4.0f;
        if (!bypass) {
            x = x * gain;
            const float h = x - highPassInput + 0.9974f * highPassOutput;
            highPassInput = x;
            highPassOutput = h;
            // A dead zone of about 0.006 around zero, then soft clipping at 1.1.
            float y = 1.1f * tanhf((h - 0.006f * tanhf(h / 0.006f)) / 1.1f);
            if (makeUpVolume) {
                y = tanhf(y * makeUp);
            }
            x = y;
        }
        if (hiss) {
            hissSeed = hissSeed * 1664525u + 1013904223u;
            const float n = static_cast<float>(hissSeed >> 8) * (1.0f / 8388608.0f) - 1.0f;
            hissLevel = hissLevel + (n - hissLevel) * 0.35f;
            x = x + hissLevel * 0.004f * 1.7f;
        }
        samples[i] = x * volume;
    }
}
