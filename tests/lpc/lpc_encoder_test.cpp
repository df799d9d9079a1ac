#include "lpc/lpc_encoder.h"
#include "lpc/speech_rom_builder.h"
#include "lpc/wav_file.h"
#include "support/speech_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A pulse train at the period through two-pole resonators in series.
std::vector<float> syntheticVowel(int period, const std::vector<double>& formants, int samples) {
    std::vector<double> signal(static_cast<std::size_t>(samples), 0.0);
    for (int i = 0; i < samples; i += period) {
        signal[static_cast<std::size_t>(i)] = 1.0;
    }
    for (double formant : formants) {
        const double radius = std::exp(-kPi * 80.0 / 8000.0);
        const double a1 = 2 * radius * std::cos(2 * kPi * formant / 8000.0);
        const double a2 = -radius * radius;
        double y1 = 0, y2 = 0;
        for (double& x : signal) {
            const double y = x + a1 * y1 + a2 * y2;
            y2 = y1;
            y1 = y;
            x = y;
        }
    }
    double peak = 0;
    for (double x : signal) {
        peak = std::max(peak, std::fabs(x));
    }
    std::vector<float> out;
    for (double x : signal) {
        out.push_back(static_cast<float>(0.5 * x / peak));
    }
    return out;
}

std::vector<unsigned char> romOf(const std::vector<LpcFrame>& frames) {
    SpeechBitWriter writer;
    for (const LpcFrame& frame : frames) {
        writer.putFrame(frame);
    }
    std::vector<unsigned char> rom(4096, 0);
    std::copy(writer.bytes().begin(), writer.bytes().end(), rom.begin());
    return rom;
}

// The power spectrum in dB, smoothed over 300 Hz so that the harmonics
// merge into their envelope, one value per 3.9 Hz bin.
std::vector<double> smoothedSpectrumDb(const std::vector<int16_t>& samples) {
    const int size = 2048;
    const std::size_t start = samples.size() / 2 - size / 2;
    std::vector<double> power(size / 2);
    for (int bin = 0; bin < size / 2; ++bin) {
        std::complex<double> sum = 0;
        for (int i = 0; i < size; ++i) {
            const double hann = 0.5 - 0.5 * std::cos(2 * kPi * i / (size - 1));
            sum += hann * samples[start + static_cast<std::size_t>(i)] *
                   std::polar(1.0, -2 * kPi * bin * i / size);
        }
        power[static_cast<std::size_t>(bin)] = std::norm(sum);
    }
    const int half = static_cast<int>(150.0 / (8000.0 / size));
    std::vector<double> smooth(power.size());
    for (int bin = 0; bin < static_cast<int>(power.size()); ++bin) {
        double sum = 0;
        int count = 0;
        for (int j = std::max(0, bin - half);
             j <= std::min(static_cast<int>(power.size()) - 1, bin + half); ++j) {
            sum += power[static_cast<std::size_t>(j)];
            ++count;
        }
        smooth[static_cast<std::size_t>(bin)] = 10 * std::log10(sum / count + 1e-9);
    }
    return smooth;
}

double levelAt(const std::vector<double>& spectrum, double frequency) {
    return spectrum[static_cast<std::size_t>(frequency / (8000.0 / 2048))];
}

double peakNear(const std::vector<double>& spectrum, double frequency) {
    double peak = -1e9;
    for (double f = frequency * 0.88; f <= frequency * 1.12; f += 4) {
        peak = std::max(peak, levelAt(spectrum, f));
    }
    return peak;
}

TEST(LpcEncoder, SyntheticVowelComesBackWithItsPitchAndFormants) {
    const std::vector<double> formants = {700, 1200, 2600};
    const std::vector<float> vowel = syntheticVowel(80, formants, 8000);
    const std::vector<LpcFrame> frames = encodeLpc(vowel);
    ASSERT_GE(frames.size(), 30u);
    EXPECT_EQ(frames.back().energy, 15);
    for (std::size_t i = 1; i + 2 < frames.size(); ++i) { // the edges are windowed
        EXPECT_EQ(frames[i].pitch, 22) << "frame " << i;  // 80 + 1 samples: nearest to 80
        EXPECT_GT(frames[i].energy, 0) << "frame " << i;
    }

    SpeechDriver driver(romOf(frames));
    const std::vector<int16_t> spoken = driver.speakFrom(0);
    EXPECT_EQ(driver.lastEnergy, 15);
    ASSERT_GT(spoken.size(), 6000u);
    // Each resonance stands at least 6 dB above the valleys beside it.
    const std::vector<double> spectrum = smoothedSpectrumDb(spoken);
    const double valleys[4] = {400, 950, 1900, 3400};
    for (std::size_t i = 0; i < formants.size(); ++i) {
        const double peak = peakNear(spectrum, formants[i]);
        EXPECT_GT(peak, levelAt(spectrum, valleys[i]) + 6) << formants[i] << " Hz";
        EXPECT_GT(peak, levelAt(spectrum, valleys[i + 1]) + 6) << formants[i] << " Hz";
    }
    // Loud but not clipping: the loudest frame aims at -21 dBFS.
    int loudest = 0;
    for (int16_t sample : spoken) {
        loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
    }
    EXPECT_GT(loudest, 3000);
    EXPECT_LT(loudest, 32767);
}

// A vowel that starts out of silence, as a word does, after `barSamples`
// of a voice bar: low, voice-like but not periodic sound, as the closure of
// a D or a B starts.
std::vector<float> voicedOnset(int silentSamples, int barSamples) {
    std::vector<float> sound(static_cast<std::size_t>(silentSamples), 0.0f);
    std::mt19937 random(3);
    std::normal_distribution<float> gauss(0.0f, 0.2f);
    float low = 0;
    for (int i = 0; i < barSamples; ++i) {
        low += 0.05f * (gauss(random) - low); // about 100 Hz and below
        sound.push_back(low);
    }
    const std::vector<float> vowel = syntheticVowel(80, {700, 1200, 2600}, 4000);
    sound.insert(sound.end(), vowel.begin(), vowel.end());
    return sound;
}

int peakOf(const std::vector<int16_t>& samples, std::size_t from, std::size_t to) {
    int most = 0;
    for (std::size_t i = from; i < to && i < samples.size(); ++i) {
        most = std::max(most, std::abs(static_cast<int>(samples[i])));
    }
    return most;
}

TEST(LpcEncoder, AVoiceBarBeforeAVowelIsVoiced) {
    const std::vector<float> sound = voicedOnset(200, 400);
    LpcEncoderOptions keep;
    keep.trimSilence = false;
    keep.rise = false;
    const std::vector<LpcFrame> frames = encodeLpc(sound, keep);
    ASSERT_GE(frames.size(), 6u);
    // Frame 0 is the silence; 1 and 2 the voice bar, then the vowel.
    EXPECT_EQ(frames[0].energy, 0);
    for (std::size_t i = 1; i + 1 < frames.size(); ++i) {
        ASSERT_NE(frames[i].energy, 0) << "frame " << i;
        EXPECT_NE(frames[i].pitch, 0) << "frame " << i << " is noise";
    }
}

TEST(LpcEncoder, AWordRisesInsteadOfStartingWithAStep) {
    const std::vector<float> sound = voicedOnset(200, 0);
    const std::vector<LpcFrame> frames = encodeLpc(sound);
    ASSERT_GE(frames.size(), 4u);
    // A quieter copy of the first frame, then the frame itself as a repeat.
    EXPECT_FALSE(frames[0].repeat);
    EXPECT_TRUE(frames[1].repeat);
    EXPECT_EQ(frames[1].pitch, frames[0].pitch);
    EXPECT_LE(SpeechChip::kEnergyTable[frames[0].energy] * 3,
              SpeechChip::kEnergyTable[frames[1].energy]);

    // The first 3 ms of sound at most a third of the word's peak: no
    // click. Without the quieter frame the same word starts at full level.
    auto firstMsRatio = [](const std::vector<int16_t>& spoken) {
        std::size_t start = 0;
        while (start < spoken.size() && std::abs(static_cast<int>(spoken[start])) < 16) {
            ++start;
        }
        return static_cast<double>(peakOf(spoken, start, start + 24)) /
               peakOf(spoken, 0, spoken.size());
    };
    SpeechDriver driver(romOf(frames));
    EXPECT_LT(firstMsRatio(driver.speakFrom(0)), 1.0 / 3);
    LpcEncoderOptions stepped;
    stepped.rise = false;
    SpeechDriver plain(romOf(encodeLpc(sound, stepped)));
    EXPECT_GT(firstMsRatio(plain.speakFrom(0)), 0.9);
}

TEST(LpcEncoder, NoiseIsUnvoicedAndSilenceIsSilent) {
    std::mt19937 random(7);
    std::normal_distribution<float> gauss(0.0f, 0.1f);
    std::vector<float> noise(4000);
    for (float& x : noise) {
        x = gauss(random);
    }
    const std::vector<LpcFrame> noisy = encodeLpc(noise);
    int unvoiced = 0;
    for (std::size_t i = 0; i + 1 < noisy.size(); ++i) {
        unvoiced += noisy[i].pitch == 0 && noisy[i].energy != 0;
        EXPECT_LE(frameBits(noisy[i]), 28) << i;
    }
    EXPECT_GE(unvoiced, static_cast<int>(noisy.size() - 1) * 9 / 10);
    EXPECT_EQ(noisy.back().energy, 15);

    const std::vector<float> quiet(2000, 0.0f);
    LpcEncoderOptions keep;
    keep.trimSilence = false;
    const std::vector<LpcFrame> silent = encodeLpc(quiet, keep);
    ASSERT_EQ(silent.size(), 11u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(silent[i].energy, 0);
    }
    EXPECT_EQ(silent.back().energy, 15);
    EXPECT_EQ(encodeLpc(quiet).size(), 1u); // trimmed: the stop frame alone
}

// An S before a vowel: white noise with a gentle rise (one part in four
// of the sample before taken away), the given dB under the vowel.
std::vector<float> hissThenVowel(int hissSamples, double belowDb) {
    std::mt19937 random(11);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    const std::vector<float> vowel = syntheticVowel(80, {700, 1200, 2600}, 4000);
    double vowelPower = 0;
    for (float x : vowel) {
        vowelPower += x * x;
    }
    std::vector<float> hiss(static_cast<std::size_t>(hissSamples));
    float before = 0;
    double hissPower = 0;
    for (float& x : hiss) {
        const float white = gauss(random);
        x = white - 0.25f * before;
        before = white;
        hissPower += x * x;
    }
    const double scale = std::sqrt(vowelPower / vowel.size() / (hissPower / hiss.size())) *
                         std::pow(10.0, -belowDb / 20);
    std::vector<float> sound;
    for (float x : hiss) {
        sound.push_back(static_cast<float>(x * scale));
    }
    sound.insert(sound.end(), vowel.begin(), vowel.end());
    return sound;
}

double rmsOf(const std::vector<int16_t>& samples, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) {
        sum += static_cast<double>(samples[i]) * samples[i];
    }
    return std::sqrt(sum / static_cast<double>(to - from));
}

TEST(LpcEncoder, AHissKeepsItsRiseAndIsLouderButNotAboveTheVowel) {
    auto spoken = [](const LpcEncoderOptions& options, double belowDb = 20) {
        SpeechDriver driver(romOf(encodeLpc(hissThenVowel(3200, belowDb), options)));
        return driver.speakFrom(0);
    };
    // The chip's first frame after SPEAK is silent: the hiss plays from
    // sample 200, the vowel from 3400.
    auto tilt = [](const std::vector<int16_t>& out) {
        const std::vector<int16_t> hiss(out.begin() + 600, out.begin() + 3000);
        const std::vector<double> spectrum = smoothedSpectrumDb(hiss);
        return levelAt(spectrum, 3400) - levelAt(spectrum, 600);
    };
    auto hissToVowelDb = [](const std::vector<int16_t>& out) {
        return 20 * std::log10(rmsOf(out, 600, 3000) / rmsOf(out, 4200, 6600));
    };
    const std::vector<int16_t> shaped = spoken({});
    LpcEncoderOptions plain;
    plain.unvoicedEmphasis = 0;
    plain.unvoicedBoostDb = 0;
    const std::vector<int16_t> flat = spoken(plain);
    EXPECT_GT(tilt(shaped), tilt(flat) + 6);
    EXPECT_GT(tilt(shaped), 10);
    EXPECT_NEAR(hissToVowelDb(flat), -20, 4);
    EXPECT_GT(hissToVowelDb(shaped), hissToVowelDb(flat) + 6);
    EXPECT_LT(hissToVowelDb(shaped), -6);
    // A loud hiss (an aspiration where the voice starts) is left as it was.
    EXPECT_LT(hissToVowelDb(spoken({}, 4)), -2);
}

// A synthesizer's S at 8 kHz: for its first two frames a hum at 150 Hz
// under a hiss, periodic enough in the low band for the pitch detector;
// then the hiss alone, then the vowel.
std::vector<float> humThenHissThenVowel(float hum, float hiss) {
    std::mt19937 random(5);
    std::normal_distribution<float> gauss(0.0f, 0.05f); // the hiss alone
    std::vector<float> sound;
    for (int i = 0; i < 400; ++i) {
        sound.push_back(hum * static_cast<float>(std::sin(2 * kPi * 150 * i / 8000)) +
                        hiss / 0.05f * gauss(random));
    }
    for (int i = 0; i < 1200; ++i) {
        sound.push_back(gauss(random));
    }
    const std::vector<float> vowel = syntheticVowel(80, {700, 1200, 2600}, 4000);
    sound.insert(sound.end(), vowel.begin(), vowel.end());
    return sound;
}

TEST(LpcEncoder, AHumUnderTheHissAtAWordsStartIsNoise) {
    const std::vector<float> sound = humThenHissThenVowel(0.2f, 0.11f);
    auto firstVoiced = [&](bool hissStart) {
        LpcEncoderOptions options;
        options.hissStart = hissStart;
        options.rise = false;
        const std::vector<LpcFrame> frames = encodeLpc(sound, options);
        std::size_t f = 0;
        while (f < frames.size() && frames[f].pitch == 0) {
            ++f;
        }
        return f;
    };
    // Played voiced, the hum is a buzz in front of the S. The voice starts
    // with the vowel, after the hum's 2 frames and the hiss's 6.
    EXPECT_EQ(firstVoiced(false), 0u);
    EXPECT_GE(firstVoiced(true), 8u);
}

// A vowel, then a hiss `belowDb` under it for `hissSamples` (the th of
// fourth, the f of off).
std::vector<float> vowelThenHiss(int hissSamples, double belowDb) {
    std::vector<float> sound = syntheticVowel(80, {700, 1200, 2600}, 2400);
    double power = 0;
    for (float x : sound) {
        power += x * x;
    }
    const double scale =
        std::sqrt(power / static_cast<double>(sound.size())) * std::pow(10.0, -belowDb / 20);
    std::mt19937 random(13);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    for (int i = 0; i < hissSamples; ++i) {
        sound.push_back(static_cast<float>(gauss(random) * scale));
    }
    return sound;
}

// How long a sound lasts: from its first to its last sample within 40 dB
// of its loudest.
template <typename Sample> std::size_t spanOf(const std::vector<Sample>& samples) {
    double loudest = 0;
    for (Sample x : samples) {
        loudest = std::max(loudest, std::fabs(static_cast<double>(x)));
    }
    std::size_t first = samples.size(), last = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::fabs(static_cast<double>(samples[i])) >= loudest / 100) {
            first = std::min(first, i);
            last = i;
        }
    }
    return first <= last ? last - first + 1 : 0;
}

// A sound's frames with the encoder's length steps on or off.
std::vector<LpcFrame> encodedWithMatching(const std::vector<float>& sound, bool matchLength) {
    LpcEncoderOptions options;
    options.matchLength = matchLength;
    return encodeLpc(sound, options);
}

// How long the chip says a word's frames, against the sound's own length.
double chipLengthRatio(const std::vector<LpcFrame>& frames, const std::vector<float>& sound) {
    SpeechDriver driver(romOf(frames));
    return static_cast<double>(spanOf(driver.speakFrom(0))) / static_cast<double>(spanOf(sound));
}

TEST(LpcEncoder, AWeakFricativeAtAWordsEndLastsAsLongAsInTheSource) {
    const std::vector<float> sound = vowelThenHiss(800, 30);
    const std::vector<LpcFrame> frames = encodeLpc(sound);
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[frames.size() - 2].pitch, 0) << "the word ends in the vowel";
    EXPECT_NEAR(chipLengthRatio(frames, sound), 1.0, 0.05);
}

// A word's final noise (the th of fourth) plays louder than the same noise
// elsewhere, so that it is heard; the hiss that starts a word does not.
TEST(LpcEncoder, AWordsFinalNoiseIsLouderThanItsStart) {
    LpcEncoderOptions even;
    even.finalNoiseBoostDb = 0;
    const std::vector<float> ending = vowelThenHiss(800, 30);
    // The chip's first frame after SPEAK is silent: the vowel plays from
    // sample 200 to 2600, the hiss after it.
    auto hissToVowelDb = [&](const LpcEncoderOptions& options) {
        SpeechDriver driver(romOf(encodeLpc(ending, options)));
        const std::vector<int16_t> out = driver.speakFrom(0);
        return 20 * std::log10(rmsOf(out, 2800, 3300) / rmsOf(out, 800, 2200));
    };
    EXPECT_GT(hissToVowelDb({}), hissToVowelDb(even) + 6);
    EXPECT_LT(hissToVowelDb({}), 0);
    const std::vector<float> starting = hissThenVowel(3200, 20);
    const std::vector<LpcFrame> boosted = encodeLpc(starting);
    const std::vector<LpcFrame> plain = encodeLpc(starting, even);
    ASSERT_EQ(boosted.size(), plain.size());
    for (std::size_t i = 0; i < boosted.size(); ++i) {
        EXPECT_EQ(boosted[i].energy, plain[i].energy) << "frame " << i;
    }
}

// A short word that starts at full voice: its quieter first frame would
// add a frame to it (about 10 % of a quarter second). Vowels of lengths
// where it would make the word more than 5 % longer than its source rise
// over their own first frame instead: a frame shorter (within 5 % of the
// source from 0.29 s on), still with no click at the start.
TEST(LpcEncoder, AShortWordRisesWithinItsOwnLength) {
    for (const int samples : {1850, 2050, 2330}) {
        std::vector<float> sound = syntheticVowel(80, {700, 1200, 2600}, samples);
        sound.insert(sound.begin(), 400, 0.0f);
        sound.insert(sound.end(), 400, 0.0f);
        const std::vector<LpcFrame> frames = encodedWithMatching(sound, true);
        const double unmatchedRatio = chipLengthRatio(encodedWithMatching(sound, false), sound);
        const double matchedRatio = chipLengthRatio(frames, sound);
        SpeechDriver driver(romOf(frames));
        const std::vector<int16_t> matched = driver.speakFrom(0);
        EXPECT_GT(unmatchedRatio, 1.05) << samples;
        EXPECT_LT(matchedRatio, unmatchedRatio - 0.05) << samples; // a frame shorter
        if (samples >= 2300) {
            EXPECT_NEAR(matchedRatio, 1.0, 0.05) << samples;
        }
        std::size_t start = 0;
        while (start < matched.size() && std::abs(static_cast<int>(matched[start])) < 16) {
            ++start;
        }
        EXPECT_LT(peakOf(matched, start, start + 24), peakOf(matched, 0, matched.size()) / 3)
            << samples;
    }
}

// A word that ends at full voice: the chip fades its last frame out after
// it, so the word sounds on after the source has stopped. A hiss and then
// a vowel cut off (no rise: the word starts with noise), of lengths where
// the word sounds more than 5 % longer than its source, falls over its
// last frame instead: nearer the source's length, the last frame quieter.
TEST(LpcEncoder, AWordThatEndsAtFullVoiceFallsWithinItsLength) {
    int fell = 0;
    for (const int cut : {1000, 1100, 1200, 1300, 1500}) {
        std::vector<float> sound = hissThenVowel(400, 6);
        sound.resize(static_cast<std::size_t>(400 + cut));
        sound.insert(sound.begin(), 400, 0.0f);
        sound.insert(sound.end(), 400, 0.0f);
        const std::vector<LpcFrame> plain = encodedWithMatching(sound, false);
        const std::vector<LpcFrame> matched = encodedWithMatching(sound, true);
        ASSERT_EQ(plain.front().pitch, 0) << cut; // no rise before the hiss
        const double before = chipLengthRatio(plain, sound);
        const double after = chipLengthRatio(matched, sound);
        EXPECT_LE(std::fabs(after - 1), std::fabs(before - 1)) << cut;
        if (before > 1.05) {
            ++fell;
            EXPECT_LT(after, before) << cut;
            EXPECT_LT(matched[matched.size() - 2].energy, plain[plain.size() - 2].energy) << cut;
        }
    }
    EXPECT_EQ(fell, 2); // the cuts at 1100 and 1300 samples
}

// The most common pitch code of a word's voiced frames.
int usualPitch(const std::vector<LpcFrame>& frames) {
    std::array<int, 64> counts{};
    for (const LpcFrame& frame : frames) {
        if (frame.pitch != 0 && frame.energy != 15) {
            ++counts[frame.pitch];
        }
    }
    return static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// A vowel of any length between 12 and 14 frames. The chip says it in
// whole frames, and this vowel's filter rings on at the chip's smallest
// output step to the end of its last frame however quiet that frame is, so
// lengths just over a whole number of frames (12.1, 12.3 and 13.1 frames)
// sound more than 5 % over the source even with the rise within the word
// and the fall. Every length comes within 5 % (those analysed with their
// frames a little further apart, so that they play a little faster), at
// the same pitch.
TEST(LpcEncoder, EveryLengthOfWordComesWithin5PercentAtTheSamePitch) {
    int longWithoutMatching = 0;
    for (int samples = 2400; samples <= 2800; samples += 25) {
        std::vector<float> sound = syntheticVowel(100, {600, 1000, 2500}, samples);
        sound.insert(sound.begin(), 400, 0.0f);
        sound.insert(sound.end(), 400, 0.0f);
        const std::vector<LpcFrame> plain = encodedWithMatching(sound, false);
        const std::vector<LpcFrame> matched = encodedWithMatching(sound, true);
        longWithoutMatching += chipLengthRatio(plain, sound) > 1.05 ? 1 : 0;
        EXPECT_NEAR(chipLengthRatio(matched, sound), 1.0, 0.05) << samples;
        EXPECT_EQ(usualPitch(matched), usualPitch(plain)) << samples;
    }
    EXPECT_GT(longWithoutMatching, 3);
}

// A hum before a vowel at 100 Hz (period 80): three frames at `hz`,
// `belowDb` under the vowel.
std::vector<float> humThenVowel(double hz, double belowDb) {
    const std::vector<float> vowel = syntheticVowel(80, {700, 1200, 2600}, 3200);
    double power = 0;
    for (float x : vowel) {
        power += x * x;
    }
    const double amplitude =
        std::sqrt(2 * power / static_cast<double>(vowel.size())) * std::pow(10.0, -belowDb / 20);
    std::vector<float> sound;
    for (int i = 0; i < 600; ++i) {
        sound.push_back(static_cast<float>(amplitude * std::sin(2 * kPi * hz * i / 8000)));
    }
    sound.insert(sound.end(), vowel.begin(), vowel.end());
    return sound;
}

// The noise frames a word starts with.
std::size_t noiseFramesFirst(const std::vector<float>& sound, bool hissStart) {
    LpcEncoderOptions options;
    options.hissStart = hissStart;
    const std::vector<LpcFrame> frames = encodeLpc(sound, options);
    std::size_t f = 0;
    while (f < frames.size() && frames[f].pitch == 0 && frames[f].energy != 0) {
        ++f;
    }
    return f;
}

// Starts the pitch detector takes for voice, which are a fricative's hiss
// and play as noise, as long as the source has them. Without the start
// rules they are voiced (or dropped with the silence at the word's edge).
TEST(LpcEncoder, AVoiceLikeStartThatIsNoPartOfTheVoicePlaysAsNoise) {
    const struct {
        const char* name;
        double hz;
        double belowDb;
    } cases[] = {
        // The F of four: too quiet to play as voice.
        {"a quiet hum", 150, 28},
        // The F of fifteen, whose hiss the detector finds periods in:
        // loud enough to play as voice, but its period far from the voice's.
        {"a hum far from the voice's pitch", 190, 18},
    };
    for (const auto& c : cases) {
        const std::vector<float> sound = humThenVowel(c.hz, c.belowDb);
        EXPECT_EQ(noiseFramesFirst(sound, false), 0u) << c.name;
        EXPECT_GE(noiseFramesFirst(sound, true), 2u) << c.name;
    }
}

TEST(LpcEncoder, RepeatFramesForASteadySound) {
    const std::vector<LpcFrame> frames = encodeLpc(syntheticVowel(80, {500, 1500}, 8000));
    int repeats = 0;
    for (const LpcFrame& frame : frames) {
        repeats += frame.repeat;
    }
    EXPECT_GT(repeats, static_cast<int>(frames.size()) / 2);
}

TEST(SpeechRomBuilder, TableAndLayout) {
    std::vector<SpeechWord> words(2);
    words[0].symbol = "WORD_A";
    words[0].frames = {LpcFrame{}, LpcFrame{15, false, 0, {}}}; // 8 bits: one byte
    words[1].symbol = "WORD_B";
    LpcFrame voiced{9, false, 10, {1, 2, 3, 4, 5, 6, 7, 1, 2, 3}};
    words[1].frames = {voiced, LpcFrame{15, false, 0, {}}}; // 53 bits: 7 bytes
    SpeechRomImage image;
    std::string error;
    ASSERT_TRUE(buildSpeechRom(words, image, error)) << error;
    EXPECT_EQ(image.addresses, (std::vector<unsigned>{4, 5}));
    EXPECT_EQ(image.wordBytes, 8u);
    EXPECT_EQ(image.bytes[0], 4);
    EXPECT_EQ(image.bytes[2], 5);
    // The chip reads the second word through its table entry.
    SpeechDriver driver(image.bytes);
    driver.speakWord(2);
    EXPECT_EQ(driver.lastEnergy, 15);
    EXPECT_EQ(driver.chip.kIndex[0], 1);
    EXPECT_EQ(driver.chip.kIndex[9], 3);
    EXPECT_EQ(driver.chip.pitchIndex, 10);

    std::vector<SpeechWord> tooMany(600, words[1]);
    EXPECT_FALSE(buildSpeechRom(tooMany, image, error));
    EXPECT_NE(error.find("do not fit in 4096 bytes"), std::string::npos);

    std::vector<SpeechWord> parsed;
    ASSERT_TRUE(parseWordList("# comment\nWORD_IT_IS  it is\r\n\nWORD_OH oh\n", parsed, error));
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0].text, "it is");
    EXPECT_FALSE(parseWordList("WORD_ALONE\n", parsed, error));
    EXPECT_EQ(error, "line 1: a word is a symbol and the text to speak");
    EXPECT_FALSE(parseWordList("9LIVES nine\n", parsed, error));
}

TEST(WavFile, ReadsPcmAndRejectsTheRest) {
    auto wav = [](int channels, int bits, int rate, const std::string& data) {
        auto le = [](uint32_t value, int bytes) {
            std::string out;
            for (int i = 0; i < bytes; ++i) {
                out += static_cast<char>((value >> (8 * i)) & 0xFF);
            }
            return out;
        };
        std::string fmt =
            le(1, 2) + le(static_cast<uint32_t>(channels), 2) + le(static_cast<uint32_t>(rate), 4) +
            le(static_cast<uint32_t>(rate * channels * bits / 8), 4) +
            le(static_cast<uint32_t>(channels * bits / 8), 2) + le(static_cast<uint32_t>(bits), 2);
        std::string body = "WAVEfmt " + le(16, 4) + fmt + "data" +
                           le(static_cast<uint32_t>(data.size()), 4) + data;
        return "RIFF" + le(static_cast<uint32_t>(body.size()), 4) + body;
    };
    WavSound sound;
    std::string error;
    ASSERT_TRUE(parseWav(wav(2, 16, 8000, std::string("\x00\x40\x00\xC0\x00\x20\x00\x20", 8)),
                         sound, error))
        << error;
    EXPECT_EQ(sound.sampleRate, 8000);
    EXPECT_EQ(sound.samples, (std::vector<float>{0.0f, 0.25f}));
    EXPECT_FALSE(parseWav("RIFF", sound, error));
    EXPECT_FALSE(parseWav(wav(1, 24, 8000, "abc"), sound, error));
    EXPECT_EQ(error, "only 8- and 16-bit PCM can be read");
}

} // namespace
