// LPC encoder for the clock's speech chip: 8000 Hz sound in, speech ROM
// frames out. Each 25 ms frame (200 samples) is analysed with a windowed
// autocorrelation and the Levinson-Durbin recursion (ten reflection
// coefficients for voiced frames, four for unvoiced ones, each after its
// pre-emphasis), voicing and pitch come from the autocorrelation of the
// low band limited to 50-200 Hz with zero-crossing and low-band checks, and
// the energy code is chosen from what the chip's filter produces with the
// quantized coefficients, so that the loudest frame plays at the set level
// without clipping and noise frames a little louder than they were (a
// word's final noise louder still). Frames whose filter barely moved since
// the last full frame are sent as repeat frames, quiet ones as silent
// frames, and a stop frame ends every word.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct LpcFrame {
    uint8_t energy = 0; // 0 silent, 1-14, 15 stop
    bool repeat = false;
    uint8_t pitch = 0; // 0 unvoiced
    std::array<uint8_t, 10> k{};
};

struct LpcEncoderOptions {
    double loudestDbfs = -17.0; // RMS of the loudest frame at the chip's output
    double silenceDb = -42.0;   // frames this far below the loudest are silent
    double repeatDb = 4.1;      // filter change below which a repeat frame is sent
    // Noise frames: their filter from the sound after this pre-emphasis, so
    // the hiss keeps an S's rising spectrum; and they are made louder by
    // the boost, up to the ceiling (relative to the loudest frame).
    double unvoicedEmphasis = 0.97;
    double unvoicedBoostDb = 12.0;
    double unvoicedCeilingDb = -6.0;
    // A word's final noise (the th of an ordinal, the f of off, the s of
    // six) is made this much louder again, its ceiling this much higher:
    // a th as weak as its source is lost through the chip, and "fourth"
    // is heard as "four".
    double finalNoiseBoostDb = 10.0;
    bool trimSilence = true; // drop silent frames at the start and the end
    bool rise = true;        // a quieter first voiced frame, so no word starts with a step
    // A word's first frames of hum and hiss before noise are noise, and so is
    // a start too quiet to play as voice.
    bool hissStart = true;
    // A word that its rise would make more than 5 % longer than its source,
    // as the chip says it, rises over its first frame instead; one still
    // that long falls over its last, and one longer still has its frames
    // analysed a little further apart, so that it plays a little faster.
    bool matchLength = true;
};

inline constexpr int kLpcSampleRate = 8000;
inline constexpr int kLpcFrameSamples = 200;

// The frames of one word, ending with a stop frame.
std::vector<LpcFrame> encodeLpc(const std::vector<float>& samples,
                                const LpcEncoderOptions& options = {});

// Frame fields most significant bit first, into bytes that the speech ROM
// delivers least significant bit first.
class SpeechBitWriter {
  public:
    void put(unsigned value, int bits);
    void putFrame(const LpcFrame& frame);
    // Pads to the next byte boundary.
    void alignToByte();
    std::size_t bitCount() const { return bits_; }
    const std::vector<unsigned char>& bytes() const { return bytes_; }

  private:
    std::vector<unsigned char> bytes_;
    std::size_t bits_ = 0;
};

// Bits of a frame in the chip's layout: 4, 10, 28 or 49.
int frameBits(const LpcFrame& frame);
