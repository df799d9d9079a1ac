// Every word of the committed open speech ROM, spoken through the chip the
// way the firmware reaches it: LOAD ADDRESS of its table entry, READ AND
// BRANCH, SPEAK.
#include "support/speech_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

std::string readText(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(OpenSpeechRom, EveryWordSpeaksAndStops) {
    const std::string rom = readText(QUILL_SOURCE_DIR "/firmware/cm72010.u3");
    ASSERT_EQ(rom.size(), 4096u);
    const std::string symbols = readText(QUILL_SOURCE_DIR "/firmware/words.inc");
    const std::regex line(R"(\.equ (WORD_\w+) +(\d+) ; \S+ \S+ +\d+ bytes +(\d+) ms)");
    int words = 0;
    for (auto it = std::sregex_iterator(symbols.begin(), symbols.end(), line);
         it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        const int index = std::stoi((*it)[2]);
        const int sourceMs = std::stoi((*it)[3]);
        SpeechDriver driver(std::vector<unsigned char>(rom.begin(), rom.end()));
        const std::vector<int16_t> samples = driver.speakWord(static_cast<uint32_t>(index * 2));
        EXPECT_EQ(driver.lastEnergy, 15) << name << " does not end with a stop frame";
        const int spokenMs = static_cast<int>(samples.size() / 8);
        // The source has some silence around the word, which is trimmed.
        EXPECT_GT(spokenMs, sourceMs / 4) << name;
        EXPECT_LT(spokenMs, sourceMs + 100) << name;
        int loudest = 0;
        for (int16_t sample : samples) {
            loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
        }
        EXPECT_GT(loudest, 2000) << name << " is silent";
        // Never at the chip's limit, which is heard as a crackle.
        EXPECT_LT(loudest, 32000) << name << " clips";
        // The chip is silent for its first frame after SPEAK (25 ms); the
        // sound starts within 5 ms after that and ends within a frame of
        // the stop frame (a weak final fricative's last frame may be under
        // the output step), so that with the firmware's 25 ms between words
        // the gap stays under 80 ms. The sound starts softly.
        auto audible = [](int16_t sample) { return std::abs(static_cast<int>(sample)) >= 200; };
        const auto first = std::find_if(samples.begin(), samples.end(), audible);
        const auto last = std::find_if(samples.rbegin(), samples.rend(), audible);
        ASSERT_NE(first, samples.end()) << name;
        EXPECT_LT(first - samples.begin(), 200 + 40) << name << " starts late";
        EXPECT_LT(last - samples.rbegin(), 200) << name << " ends late";
        int onset = 0;
        for (auto it = first; it != samples.end() && it - first < 24; ++it) {
            onset = std::max(onset, std::abs(static_cast<int>(*it)));
        }
        EXPECT_LT(onset * 2, loudest) << name << " starts with a step";
        ++words;
    }
    EXPECT_EQ(words, 71);
}

} // namespace
