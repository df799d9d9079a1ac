// Reading PCM WAV files for the LPC encoder.
#pragma once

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
