#include "lpc/lpc_encoder.h"

#include "emu/speech_chip.h"
#include "lpc/speech_driver.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

constexpr int kOrderVoiced = 10;
constexpr int kOrderUnvoiced = 4;
constexpr int kAnalysisWindow = 256; // centred on the frame
constexpr int kPitchWindow = 400;
constexpr int kMinLag = 40;  // 200 Hz
constexpr int kMaxLag = 160; // 50 Hz
constexpr double kPreEmphasis = 0.9375;
// The chip's 8-bit output moves in steps of 16 on its filter's 12-bit scale.
constexpr double kOutputStep = 16.0;
// Zero crossings a sample: under kVoiceCrossings a frame may be voice; a
// word's first "voiced" frames at kHissCrossings or more, before noise,
// are an S (see encodeLpc).
constexpr double kVoiceCrossings = 0.2;
constexpr double kHissCrossings = 0.17;
constexpr double kPi = 3.14159265358979323846;

struct Analysis {
    bool voiced = false;
    bool voiceLike = false; // low band strong and few zero crossings, periodic or not
    double crossingRate = 0;
    double period = 0; // samples
    double rms = 0;    // of the frame's samples
    std::array<double, 10> k{};
};

double sampleAt(const std::vector<float>& samples, long index) {
    return index >= 0 && index < static_cast<long>(samples.size())
               ? samples[static_cast<std::size_t>(index)]
               : 0.0;
}

// One step of the step-up recursion: the predictor of order i from that of
// order i - 1 and the i-th reflection coefficient.
void stepUp(std::array<double, 11>& a, int i, double ki) {
    std::array<double, 11> next = a;
    for (int j = 1; j < i; ++j) {
        next[static_cast<std::size_t>(j)] =
            a[static_cast<std::size_t>(j)] + ki * a[static_cast<std::size_t>(i - j)];
    }
    next[static_cast<std::size_t>(i)] = ki;
    a = next;
}

// Levinson-Durbin on r[0..order]: reflection coefficients for
// A(z) = 1 + sum a_j z^-j.
std::array<double, 10> reflectionCoefficients(const std::vector<double>& r, int order) {
    std::array<double, 10> k{};
    std::array<double, 11> a{};
    a[0] = 1.0;
    double error = r[0];
    for (int i = 1; i <= order && error > 0; ++i) {
        double acc = r[static_cast<std::size_t>(i)];
        for (int j = 1; j < i; ++j) {
            acc += a[static_cast<std::size_t>(j)] * r[static_cast<std::size_t>(i - j)];
        }
        const double ki = std::clamp(-acc / error, -0.999, 0.999);
        stepUp(a, i, ki);
        error *= 1.0 - ki * ki;
        k[static_cast<std::size_t>(i - 1)] = ki;
    }
    return k;
}

std::array<double, 10> lpcOf(const std::vector<float>& samples, long centre, int order,
                             double emphasis) {
    std::vector<double> window(kAnalysisWindow);
    const long start = centre - kAnalysisWindow / 2;
    for (int i = 0; i < kAnalysisWindow; ++i) {
        double x = sampleAt(samples, start + i);
        x -= emphasis * sampleAt(samples, start + i - 1);
        const double hamming = 0.54 - 0.46 * std::cos(2 * kPi * i / (kAnalysisWindow - 1));
        window[static_cast<std::size_t>(i)] = x * hamming;
    }
    std::vector<double> r(static_cast<std::size_t>(order) + 1);
    for (int lag = 0; lag <= order; ++lag) {
        double sum = 0;
        for (int i = lag; i < kAnalysisWindow; ++i) {
            sum += window[static_cast<std::size_t>(i)] * window[static_cast<std::size_t>(i - lag)];
        }
        // A slight lag window widens the formants a little, which keeps
        // the quantized filter well away from instability.
        const double spread = std::exp(-0.5 * std::pow(2 * kPi * 40.0 * lag / kLpcSampleRate, 2));
        r[static_cast<std::size_t>(lag)] = sum * spread;
    }
    r[0] *= 1.0001;
    if (r[0] <= 1e-12) {
        return {};
    }
    return reflectionCoefficients(r, order);
}

// Voicing and pitch from the low band (below about 900 Hz), centre-clipped.
void voicingOf(const std::vector<float>& samples, long centre, Analysis& analysis) {
    std::vector<double> low(kPitchWindow), full(kPitchWindow);
    const long start = centre - kPitchWindow / 2;
    double state = 0, lowEnergy = 0, fullEnergy = 0;
    int crossings = 0;
    for (int i = 0; i < kPitchWindow; ++i) {
        const double x = sampleAt(samples, start + i);
        state += 0.5 * (x - state); // one-pole low-pass, about 900 Hz at 8 kHz
        low[static_cast<std::size_t>(i)] = state;
        full[static_cast<std::size_t>(i)] = x;
        lowEnergy += state * state;
        fullEnergy += x * x;
        if (i > 0 && (x >= 0) != (full[static_cast<std::size_t>(i - 1)] >= 0)) {
            ++crossings;
        }
    }
    if (fullEnergy <= 1e-12) {
        return;
    }
    double peak = 0;
    for (double v : low) {
        peak = std::max(peak, std::fabs(v));
    }
    const double clip = 0.3 * peak;
    for (double& v : low) {
        v = v > clip ? v - clip : v < -clip ? v + clip : 0.0;
    }
    std::vector<double> score(kMaxLag + 2, 0.0);
    int best = 0;
    for (int lag = kMinLag; lag <= kMaxLag + 1; ++lag) {
        double sum = 0, e0 = 0, e1 = 0;
        for (int i = lag; i < kPitchWindow; ++i) {
            sum += low[static_cast<std::size_t>(i)] * low[static_cast<std::size_t>(i - lag)];
            e0 += low[static_cast<std::size_t>(i)] * low[static_cast<std::size_t>(i)];
            e1 += low[static_cast<std::size_t>(i - lag)] * low[static_cast<std::size_t>(i - lag)];
        }
        score[static_cast<std::size_t>(lag)] = e0 > 0 && e1 > 0 ? sum / std::sqrt(e0 * e1) : 0.0;
        if (lag <= kMaxLag && (best == 0 || score[static_cast<std::size_t>(lag)] >
                                                score[static_cast<std::size_t>(best)])) {
            best = lag;
        }
    }
    // Prefer the shortest period that explains the peak (octave errors).
    for (int divisor = 3; divisor >= 2; --divisor) {
        const int shorter = static_cast<int>(std::lround(static_cast<double>(best) / divisor));
        if (shorter >= kMinLag && score[static_cast<std::size_t>(shorter)] >
                                      0.85 * score[static_cast<std::size_t>(best)]) {
            best = shorter;
            break;
        }
    }
    const double crossingRate = static_cast<double>(crossings) / kPitchWindow;
    const double lowShare = lowEnergy / fullEnergy;
    analysis.crossingRate = crossingRate;
    analysis.voiceLike = crossingRate < kVoiceCrossings && lowShare > 0.35;
    analysis.voiced = score[static_cast<std::size_t>(best)] > 0.4 && analysis.voiceLike;
    if (analysis.voiced) {
        // Parabolic interpolation around the peak.
        const double left = score[static_cast<std::size_t>(best - 1)];
        const double middle = score[static_cast<std::size_t>(best)];
        const double right = score[static_cast<std::size_t>(best + 1)];
        const double denominator = left - 2 * middle + right;
        const double offset =
            std::fabs(denominator) > 1e-9 ? 0.5 * (left - right) / denominator : 0.0;
        analysis.period = best + std::clamp(offset, -0.5, 0.5);
    }
}

uint8_t nearestCode(const int16_t* table, int entries, double value) {
    int best = 0;
    for (int i = 1; i < entries; ++i) {
        if (std::fabs(table[i] - value) < std::fabs(table[best] - value)) {
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

// Pitch code whose period (table value + 1 samples, the chip's default)
// is nearest the measured one; never 0, which means unvoiced.
uint8_t pitchCode(double period) {
    int best = 1;
    for (int i = 1; i < 32; ++i) {
        if (std::fabs(SpeechChip::kPitchTable[i] + 1 - period) <
            std::fabs(SpeechChip::kPitchTable[best] + 1 - period)) {
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

std::array<double, 10> coefficientsOf(const std::array<uint8_t, 10>& codes, int count) {
    std::array<double, 10> k{};
    for (int i = 0; i < count; ++i) {
        k[static_cast<std::size_t>(i)] =
            SpeechChip::kCoefficientTable[static_cast<std::size_t>(i)]
                                         [codes[static_cast<std::size_t>(i)]] /
            512.0;
    }
    return k;
}

// RMS at the chip's output (12-bit scale) of its lattice filter with energy
// 1, driven by the chirp at the given period or by its noise.
double unitOutputRms(const std::array<double, 10>& k, bool voiced, int period) {
    std::array<double, 11> u{};
    std::array<double, 10> x{};
    uint16_t noise = 0x1FFF;
    double sum = 0;
    const int samples = 600;
    for (int n = 0; n < samples; ++n) {
        double excitation;
        if (voiced) {
            const int phase = n % std::max(period, 1);
            excitation = SpeechChip::kChirp[static_cast<std::size_t>(std::min(phase, 50))];
        } else {
            excitation = (noise & 1) ? -64 : 64;
            noise = SpeechChip::noiseAfterSample(noise);
        }
        u[10] = excitation / 8.0;
        for (int i = 9; i >= 0; --i) {
            u[static_cast<std::size_t>(i)] =
                u[static_cast<std::size_t>(i + 1)] -
                k[static_cast<std::size_t>(i)] * x[static_cast<std::size_t>(i)];
        }
        for (int i = 9; i >= 1; --i) {
            x[static_cast<std::size_t>(i)] =
                x[static_cast<std::size_t>(i - 1)] +
                k[static_cast<std::size_t>(i - 1)] * u[static_cast<std::size_t>(i - 1)];
        }
        x[0] = u[0];
        if (n >= samples / 3) {
            sum += u[0] * u[0];
        }
    }
    return std::sqrt(sum / (samples - samples / 3));
}

// Log power spectrum of the all-pole filter of the given coefficients, at
// 32 frequencies, in dB.
std::array<double, 32> spectrumDb(const std::array<double, 10>& k) {
    std::array<double, 11> a{};
    a[0] = 1.0;
    for (int i = 1; i <= 10; ++i) {
        stepUp(a, i, k[static_cast<std::size_t>(i - 1)]);
    }
    std::array<double, 32> db{};
    for (int f = 0; f < 32; ++f) {
        const double w = kPi * (f + 0.5) / 32;
        std::complex<double> sum = 0;
        for (int j = 0; j <= 10; ++j) {
            sum += a[static_cast<std::size_t>(j)] * std::polar(1.0, -w * j);
        }
        db[static_cast<std::size_t>(f)] = -10.0 * std::log10(std::max(std::norm(sum), 1e-12));
    }
    return db;
}

double spectralDistanceDb(const std::array<double, 10>& a, const std::array<double, 10>& b) {
    const auto sa = spectrumDb(a);
    const auto sb = spectrumDb(b);
    double sum = 0;
    for (int f = 0; f < 32; ++f) {
        const double d = sa[static_cast<std::size_t>(f)] - sb[static_cast<std::size_t>(f)];
        sum += d * d;
    }
    return std::sqrt(sum / 32);
}

} // namespace

int frameBits(const LpcFrame& frame) {
    if (frame.energy == 0 || frame.energy == 15) {
        return 4;
    }
    if (frame.repeat) {
        return 10;
    }
    return frame.pitch == 0 ? 28 : 49;
}

void SpeechBitWriter::put(unsigned value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
        if (bits_ / 8 >= bytes_.size()) {
            bytes_.push_back(0);
        }
        if ((value >> i) & 1) {
            bytes_[bits_ / 8] |= static_cast<unsigned char>(1u << (bits_ % 8));
        }
        ++bits_;
    }
}

void SpeechBitWriter::putFrame(const LpcFrame& frame) {
    put(frame.energy, 4);
    if (frame.energy == 0 || frame.energy == 15) {
        return;
    }
    put(frame.repeat ? 1 : 0, 1);
    put(frame.pitch, 5);
    if (frame.repeat) {
        return;
    }
    const int coefficients = frame.pitch != 0 ? 10 : 4;
    for (int i = 0; i < coefficients; ++i) {
        put(frame.k[static_cast<std::size_t>(i)],
            SpeechChip::kCoefficientBits[static_cast<std::size_t>(i)]);
    }
}

void SpeechBitWriter::alignToByte() {
    bits_ = (bits_ + 7) / 8 * 8;
    bytes_.resize(bits_ / 8, 0);
}

namespace {

// The analysis of a whole sound: each frame's level, voicing and filter, the
// loudest frame's level and the level under which a frame is silence.
struct SoundAnalysis {
    std::vector<Analysis> frames;
    double loudest = 0;
    double silence = 0;
};

// A voiced onset: the pitch window of the frames where the voice starts
// still holds the silence before it, so their periodicity scores low,
// though the sound is voice-like. Noise there makes a voiced start (the D
// of December) a hiss; they take the period of the voiced frame after.
void voiceOnsets(std::vector<Analysis>& analyses) {
    for (std::size_t f = analyses.size(); f-- > 1;) {
        Analysis& before = analyses[f - 1];
        if (analyses[f].voiced && !before.voiced && before.voiceLike) {
            before.voiced = true;
            before.period = analyses[f].period;
        }
    }
}

// An S whose low rumble fooled the pitch detector: a word that starts with
// a frame or two of "voice" with many zero crossings and then noise starts
// with noise. Played voiced, the S is a buzz, heard as F.
void hissAtStart(std::vector<Analysis>& analyses, double silence) {
    const std::size_t count = analyses.size();
    std::size_t first = 0;
    while (first < count && analyses[first].rms <= silence) {
        ++first;
    }
    std::size_t run = first;
    while (run < count && analyses[run].voiced && analyses[run].crossingRate >= kHissCrossings) {
        ++run;
    }
    if (run > first && run - first <= 2 && run < count && !analyses[run].voiced &&
        analyses[run].rms > silence) {
        for (std::size_t f = first; f < run; ++f) {
            analyses[f].voiced = false;
        }
    }
}

// A word's quiet start before its voice (the F of four and five): what the
// pitch detector calls voice there is too quiet to play as voice (under the
// chip's output step: the edge would drop it) and is the fricative's hiss,
// which plays as noise, with the noise boost, as long as the source has it.
void quietStartIsNoise(std::vector<Analysis>& analyses, double loudest, double voicedFloor) {
    for (Analysis& a : analyses) {
        if (a.rms >= loudest * voicedFloor) {
            break;
        }
        a.voiced = false;
    }
}

// A word's F before its vowel (the F of fifteen and fifth): the pitch
// detector finds "periods" in its hiss, but they wander far from the voice
// that follows, which starts at the first voiced frame within 12 dB of the
// loudest. Voiced frames before it whose period is more than a third away
// from that voice's, up to the first that is not, are the fricative:
// played voiced they are a buzz, heard as a vowel (fifteen as eighteen),
// so they play as noise.
void erraticStartIsNoise(std::vector<Analysis>& analyses, double loudest) {
    const auto voice = std::find_if(analyses.begin(), analyses.end(), [loudest](const Analysis& a) {
        return a.voiced && a.rms * 4 >= loudest;
    });
    if (voice == analyses.end()) {
        return;
    }
    for (auto a = analyses.begin(); a != voice; ++a) {
        if (!a->voiced) {
            continue;
        }
        if (std::fabs(a->period - voice->period) * 3 <= voice->period) {
            break;
        }
        a->voiced = false;
    }
}

// The chip's output level (2048 its full scale) that the loudest frame
// aims at.
double loudestLevel(const LpcEncoderOptions& options) {
    return 2048.0 * std::pow(10.0, options.loudestDbfs / 20.0);
}

// Each frame is analysed over the sound from `hop` samples after the last
// one's start: a frame's length (200 samples) plays the sound's `hop`.
SoundAnalysis analyse(const std::vector<float>& samples, const LpcEncoderOptions& options,
                      double hop) {
    SoundAnalysis sound;
    const auto count =
        static_cast<std::size_t>(std::ceil(static_cast<double>(samples.size()) / hop));
    const auto firstOf = [hop](std::size_t f) { return std::lround(static_cast<double>(f) * hop); };
    const long length = std::lround(hop);
    sound.frames.resize(count);
    for (std::size_t f = 0; f < count; ++f) {
        Analysis& a = sound.frames[f];
        const long first = firstOf(f);
        double sum = 0;
        for (long i = 0; i < length; ++i) {
            const double x = sampleAt(samples, first + i);
            sum += x * x;
        }
        a.rms = std::sqrt(sum / static_cast<double>(length));
        sound.loudest = std::max(sound.loudest, a.rms);
        voicingOf(samples, first + length / 2, a);
    }
    voiceOnsets(sound.frames);
    sound.silence = sound.loudest * std::pow(10.0, options.silenceDb / 20.0);
    if (options.hissStart) {
        hissAtStart(sound.frames, sound.silence);
        quietStartIsNoise(sound.frames, sound.loudest, kOutputStep / loudestLevel(options));
        erraticStartIsNoise(sound.frames, sound.loudest);
    }
    for (std::size_t f = 0; f < count; ++f) {
        Analysis& a = sound.frames[f];
        const long centre = firstOf(f) + length / 2;
        a.k = a.voiced ? lpcOf(samples, centre, kOrderVoiced, kPreEmphasis)
                       : lpcOf(samples, centre, kOrderUnvoiced, options.unvoicedEmphasis);
    }
    return sound;
}

// Each frame's pitch and reflection coefficients as the chip's codes; the
// energy is decided later (1 for now, 0 for silence).
std::vector<LpcFrame> quantise(const SoundAnalysis& sound) {
    std::vector<LpcFrame> frames;
    for (const Analysis& a : sound.frames) {
        LpcFrame frame;
        if (sound.loudest <= 0 || a.rms <= sound.silence) {
            frames.push_back(frame);
            continue;
        }
        frame.pitch = a.voiced ? pitchCode(a.period) : 0;
        for (int i = 0; i < (a.voiced ? 10 : 4); ++i) {
            frame.k[static_cast<std::size_t>(i)] =
                nearestCode(SpeechChip::kCoefficientTable[static_cast<std::size_t>(i)].data(),
                            1 << SpeechChip::kCoefficientBits[static_cast<std::size_t>(i)],
                            512.0 * a.k[static_cast<std::size_t>(i)]);
        }
        frame.energy = 1;
        frames.push_back(frame);
    }
    return frames;
}

// Repeat frames where the filter barely moved since the last full frame of
// the same voicing.
void markRepeats(std::vector<LpcFrame>& frames, double repeatDb) {
    const LpcFrame* lastFull = nullptr;
    for (LpcFrame& frame : frames) {
        if (frame.energy == 0) {
            lastFull = nullptr;
            continue;
        }
        const int used = frame.pitch ? 10 : 4;
        if (lastFull && (lastFull->pitch == 0) == (frame.pitch == 0) &&
            spectralDistanceDb(coefficientsOf(frame.k, used), coefficientsOf(lastFull->k, used)) <
                repeatDb) {
            frame.repeat = true;
            frame.k = lastFull->k;
        } else {
            lastFull = &frame;
        }
    }
}

// What each frame's level was to be (as recorded, and with the noise
// boost) and what the chip makes of it.
struct FrameLevels {
    std::vector<double> targets;
    std::vector<double> boostedTargets;
    std::vector<double> levels;
};

// Energy codes from what the chip's filter makes of each frame. A frame
// before an unvoiced one plays without K5-K10.
FrameLevels chooseEnergies(std::vector<LpcFrame>& frames, const SoundAnalysis& sound,
                           const LpcEncoderOptions& options) {
    const double fullScale = loudestLevel(options);
    FrameLevels out{std::vector<double>(frames.size(), 0.0),
                    std::vector<double>(frames.size(), 0.0),
                    std::vector<double>(frames.size(), 0.0)};
    // The word's final noise: its unvoiced frames after the last voiced one.
    std::size_t finalNoise = frames.size();
    while (finalNoise > 0 &&
           (frames[finalNoise - 1].energy == 0 || frames[finalNoise - 1].pitch == 0)) {
        --finalNoise;
    }
    for (std::size_t f = 0; f < frames.size(); ++f) {
        LpcFrame& frame = frames[f];
        if (frame.energy == 0) {
            continue;
        }
        const bool voiced = frame.pitch != 0;
        const bool beforeUnvoiced =
            f + 1 < frames.size() && frames[f + 1].energy != 0 && frames[f + 1].pitch == 0;
        const int used = voiced && !beforeUnvoiced ? 10 : 4;
        const double unit = unitOutputRms(coefficientsOf(frame.k, used), voiced,
                                          SpeechChip::kPitchTable[frame.pitch] + 1);
        double target = fullScale * sound.frames[f].rms / sound.loudest;
        out.targets[f] = target;
        if (!voiced) {
            // The chip's 8 kHz noise through four coefficients carries only
            // the lower half of an S or an F; louder, it stays an S and not
            // a breath. Not above the ceiling, so that the aspiration where
            // a voice starts (the T of two) does not outshout the vowel.
            // A word's final noise, after its vowel, is louder again: the
            // th of an ordinal as weak as the voice says it is heard as
            // nothing, and "fourth" as "four".
            const double extra =
                f >= finalNoise && finalNoise > 0 ? options.finalNoiseBoostDb : 0.0;
            const double boosted =
                target * std::pow(10.0, (options.unvoicedBoostDb + extra) / 20.0);
            const double ceiling =
                fullScale * std::pow(10.0, (options.unvoicedCeilingDb + extra) / 20.0);
            target = std::max(target, std::min(boosted, ceiling));
        }
        out.boostedTargets[f] = target;
        int best = 1;
        for (int e = 1; e <= 14; ++e) {
            const auto error = [&](int code) {
                return std::fabs(std::log(SpeechChip::kEnergyTable[static_cast<std::size_t>(code)] *
                                          unit / target));
            };
            if (error(e) < error(best)) {
                best = e;
            }
        }
        frame.energy = static_cast<uint8_t>(best);
        out.levels[f] = SpeechChip::kEnergyTable[static_cast<std::size_t>(best)] * unit;
    }
    return out;
}

// At a word's edges, frames too quiet to move the chip's 8-bit output
// (under its step) go with the silence: they only lengthen the gap between
// words. Judged as played, with the noise boost, so that a weak fricative
// or stop at either end (the S that the boost makes audible, the th of the
// ordinals, the f of off) stays as long as the source has it.
void trimEdges(std::vector<LpcFrame>& frames, FrameLevels& levels) {
    std::size_t end = frames.size();
    while (end > 0 && levels.boostedTargets[end - 1] < kOutputStep) {
        --end;
    }
    std::size_t start = 0;
    while (start < end && levels.boostedTargets[start] < kOutputStep) {
        ++start;
    }
    frames.assign(frames.begin() + static_cast<long>(start),
                  frames.begin() + static_cast<long>(end));
    levels.levels.assign(levels.levels.begin() + static_cast<long>(start),
                         levels.levels.begin() + static_cast<long>(end));
    if (!frames.empty()) {
        frames.front().repeat = false; // it may have repeated a frame now gone
    }
    // The chip fades the last frame out over the stop frame's time: a
    // voice's last frame that only fades (10 dB or more under the one
    // before) goes, so the word is no longer than its source.
    const std::size_t n = frames.size();
    if (n >= 2 && frames[n - 1].pitch != 0 && frames[n - 2].energy != 0 &&
        levels.levels[n - 1] * 3.0 <= levels.levels[n - 2]) {
        frames.pop_back();
        levels.levels.pop_back();
    }
}

// The energy code about 12 dB under `energy` (a quarter of the chip's
// level), never silence.
uint8_t quieterEnergy(uint8_t energy) {
    return std::max<uint8_t>(
        nearestCode(SpeechChip::kEnergyTable.data(), 15, SpeechChip::kEnergyTable[energy] / 4.0),
        1);
}

// The chip starts the first frame after silence at its full energy, a step
// heard as a click. A quieter copy of it goes first, about 12 dB down, and
// the frame itself repeats it, so the chip's interpolation rises to the full
// level over the second frame; 10 bits more a word. A word that starts with
// noise starts softly already, and a quieter fricative would fall under the
// first step of the chip's 8-bit output. Nor does a frame 12 dB or more
// under the word's loudest: it is soft already, and its quieter copy would
// be a near silence that only lengthens the gap between words.
bool addRise(std::vector<LpcFrame>& frames, const std::vector<double>& levels) {
    const auto first = std::find_if(frames.begin(), frames.end(),
                                    [](const LpcFrame& frame) { return frame.energy != 0; });
    if (first != frames.end() && !first->repeat && first->pitch != 0 &&
        levels[static_cast<std::size_t>(first - frames.begin())] >
            *std::max_element(levels.begin(), levels.end()) / 4) {
        LpcFrame quiet = *first;
        quiet.energy = quieterEnergy(first->energy);
        first->repeat = true;
        frames.insert(first, quiet);
        return true;
    }
    return false;
}

// The word as the chip says it: its frames from speech ROM address 0,
// spoken as the clock's firmware starts a word, to the end of the stop
// frame's fade.
std::vector<int16_t> spokenByChip(const std::vector<LpcFrame>& frames) {
    SpeechBitWriter writer;
    for (const LpcFrame& frame : frames) {
        writer.putFrame(frame);
    }
    std::vector<unsigned char> image = writer.bytes();
    image.resize(4096, 0);
    SpeechDriver driver(image);
    return driver.speakFrom(0, static_cast<int>((frames.size() + 4) * kLpcFrameSamples));
}

// How long a sound sounds, in samples: from its first to its last sample
// within 40 dB of its loudest.
template <class Sample> long soundingSpan(const std::vector<Sample>& samples) {
    double loudest = 0;
    for (const Sample sample : samples) {
        loudest = std::max(loudest, std::fabs(static_cast<double>(sample)));
    }
    const auto audible = [loudest](Sample sample) {
        return loudest > 0 && std::fabs(static_cast<double>(sample)) >= loudest / 100;
    };
    const auto first = std::find_if(samples.begin(), samples.end(), audible);
    if (first == samples.end()) {
        return 0;
    }
    const auto last = std::find_if(samples.rbegin(), samples.rend(), audible);
    return static_cast<long>(samples.rend() - last) - static_cast<long>(first - samples.begin());
}

// A word's frames replaced by `other` when the word is more than 5 %
// longer than its source, as the chip says it, and `other` (made from the
// frames by `change`, which may decline) sounds nearer the source's length.
template <class Change>
void nearerIfLong(std::vector<LpcFrame>& frames, long sourceSpan, Change change) {
    const long span = soundingSpan(spokenByChip(frames));
    std::vector<LpcFrame> other = frames;
    if (span * 20 <= sourceSpan * 21 || !change(other)) {
        return;
    }
    if (std::labs(soundingSpan(spokenByChip(other)) - sourceSpan) < std::labs(span - sourceSpan)) {
        frames = std::move(other);
    }
}

// The quieter frame that a rise puts first adds a frame to the word: where
// that makes the word too long, the word's first frame itself is the
// quieter one instead (the rise then comes over the second frame).
bool riseInPlace(std::vector<LpcFrame>& frames) {
    const auto quiet = std::find_if(frames.begin(), frames.end(),
                                    [](const LpcFrame& frame) { return frame.energy != 0; });
    const auto first = quiet + 1;
    first->energy = quiet->energy;
    first->repeat = false;
    frames.erase(quiet);
    return true;
}

// The chip fades a word's last frame out over the stop frame's time, from
// that frame's level: a word that ends at full voice sounds on after its
// source has stopped. Where the word is still too long, its last frame is
// about 12 dB quieter (the chip's interpolation falls over it and the fade
// starts low).
bool fallInPlace(std::vector<LpcFrame>& frames) {
    if (frames.size() < 3 || frames[frames.size() - 2].energy == 0) {
        return false;
    }
    LpcFrame& last = frames[frames.size() - 2];
    last.energy = quieterEnergy(last.energy);
    return true;
}

// Analysis, quantisation, repeats, energies, then the word's edges, with
// frames `hop` samples of the sound apart.
std::vector<LpcFrame> encodeWithHop(const std::vector<float>& samples,
                                    const LpcEncoderOptions& options, double hop) {
    const SoundAnalysis sound = analyse(samples, options, hop);
    std::vector<LpcFrame> frames = quantise(sound);
    markRepeats(frames, options.repeatDb);
    FrameLevels levels = chooseEnergies(frames, sound, options);
    if (options.trimSilence) {
        trimEdges(frames, levels);
    }
    const bool rose = options.rise && addRise(frames, levels.levels);
    LpcFrame stop;
    stop.energy = 15;
    frames.push_back(stop);
    if (options.matchLength) {
        const long sourceSpan = soundingSpan(samples);
        if (rose) {
            nearerIfLong(frames, sourceSpan, riseInPlace);
        }
        nearerIfLong(frames, sourceSpan, fallInPlace);
    }
    return frames;
}

} // namespace

// The chip says a word in whole frames, so a word whose sound falls just
// over a frame boundary can sound most of a frame longer than its source.
// Where a word is still more than 5 % longer as the chip says it, its
// frames are analysed a little further apart (up to an eighth further, in
// 64ths of a frame), which plays the sound a little faster at the same
// pitch: each spacing in turn while the word is still too long, kept when
// it comes nearer the source's length.
std::vector<LpcFrame> encodeLpc(const std::vector<float>& samples,
                                const LpcEncoderOptions& options) {
    std::vector<LpcFrame> best = encodeWithHop(samples, options, kLpcFrameSamples);
    if (!options.matchLength) {
        return best;
    }
    const long sourceSpan = soundingSpan(samples);
    for (int step = 1; step <= 8; ++step) {
        nearerIfLong(best, sourceSpan, [&](std::vector<LpcFrame>& spaced) {
            spaced = encodeWithHop(samples, options, kLpcFrameSamples * (1.0 + step / 64.0));
            return true;
        });
    }
    return best;
}
