// phrase_audio: what the clock says, through the speech chip, as WAV files,
// for measuring how well its words are understood.
//
//   phrase_audio cm72010.u3 words.inc phrases.txt OUTPUT-FOLDER [GAP-MS]
//
// Each line of phrases.txt is a name and the word symbols the clock says
// one after the other (WORD_IT_IS WORD_TEN WORD_OCLOCK WORD_AM); each phrase
// becomes OUTPUT-FOLDER/name.wav, 8000 Hz, 16-bit, with GAP-MS (default 25)
// between one word's end and the next SPEAK, what the open firmware takes to
// send the next word (measured with quillrun --utterances).
#include "lpc/wav_file.h"
#include "support/speech_fixture.h"

#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::cerr
            << "usage: phrase_audio cm72010.u3 words.inc phrases.txt OUTPUT-FOLDER [GAP-MS]\n";
        return 2;
    }
    std::ifstream romFile(argv[1], std::ios::binary);
    const std::vector<unsigned char> image((std::istreambuf_iterator<char>(romFile)),
                                           std::istreambuf_iterator<char>());
    if (image.size() != 4096) {
        std::cerr << "phrase_audio: " << argv[1] << " is not a 4096-byte speech ROM\n";
        return 1;
    }
    // ".equ WORD_NAME   index ; ..." lines give each word's table index.
    std::map<std::string, uint32_t> index;
    std::ifstream symbols(argv[2]);
    for (std::string line; std::getline(symbols, line);) {
        std::istringstream fields(line);
        std::string directive, name;
        uint32_t value = 0;
        if (fields >> directive >> name >> value && directive == ".equ") {
            index[name] = value;
        }
    }
    const int gap = argc > 5 ? std::stoi(argv[5]) * 8 : 200;
    std::ifstream phrases(argv[3]);
    int made = 0;
    for (std::string line; std::getline(phrases, line);) {
        std::istringstream fields(line);
        std::string name, word;
        if (!(fields >> name)) {
            continue;
        }
        std::vector<int16_t> sound;
        SpeechDriver driver(image);
        bool first = true;
        while (fields >> word) {
            const auto found = index.find(word);
            if (found == index.end()) {
                std::cerr << "phrase_audio: no word " << word << " in " << argv[2] << "\n";
                return 1;
            }
            if (!first) {
                sound.insert(sound.end(), static_cast<std::size_t>(gap), 0);
            }
            first = false;
            const std::vector<int16_t> said = driver.speakWord(found->second * 2);
            sound.insert(sound.end(), said.begin(), said.end());
        }
        if (!writeWav(std::string(argv[4]) + "/" + name + ".wav", 8000, sound)) {
            std::cerr << "phrase_audio: cannot write " << argv[4] << "/" << name << ".wav\n";
            return 1;
        }
        ++made;
    }
    std::cout << made << " phrases\n";
    return 0;
}
