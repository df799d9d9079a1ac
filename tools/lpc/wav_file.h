// Reading PCM WAV files (the LPC encoder's input) and writing 16-bit mono
// ones (the runner's output, the phrase recordings).
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

struct WavSound {
    int sampleRate = 0;
    std::vector<float> samples; // mono, -1 to 1
};

// 8- or 16-bit PCM, any number of channels (mixed to mono). False with a
// message for anything else.
bool readWav(const std::string& path, WavSound& sound, std::string& error);
bool parseWav(const std::string& bytes, WavSound& sound, std::string& error);

// A 16-bit mono PCM WAV file written in pieces; the sizes are filled in
// when it is closed.
class WavWriter {
  public:
    bool open(const std::string& path, int sampleRate);
    void write(const int16_t* samples, int count);
    // False when anything could not be written.
    bool close();

  private:
    std::ofstream file_;
    int sampleRate_ = 0;
    uint32_t dataBytes_ = 0;
    void writeHeader();
};

// A whole 16-bit mono file at once.
bool writeWav(const std::string& path, int sampleRate, const std::vector<int16_t>& samples);
