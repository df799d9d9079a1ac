// speechrom: builds the open speech ROM from a word list and one 8000 Hz
// WAV file per word (SYMBOL.wav in the sound folder).
#include "lpc/speech_rom_builder.h"
#include "lpc/wav_file.h"

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
    std::string wordList, soundFolder, romPath, symbolPath;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--words") {
            wordList = argv[i + 1];
        } else if (arg == "--sounds") {
            soundFolder = argv[i + 1];
        } else if (arg == "-o") {
            romPath = argv[i + 1];
        } else if (arg == "--symbols") {
            symbolPath = argv[i + 1];
        }
    }
    if (wordList.empty() || soundFolder.empty() || romPath.empty() || symbolPath.empty()) {
        std::cerr << "usage: speechrom --words words.txt --sounds FOLDER -o cm72010.u3 "
                     "--symbols words.inc\n";
        return 2;
    }
    std::ifstream listFile(wordList, std::ios::binary);
    std::ostringstream listText;
    listText << listFile.rdbuf();
    std::vector<SpeechWord> words;
    std::string error;
    if (!listFile || !parseWordList(listText.str(), words, error)) {
        std::cerr << "speechrom: " << wordList << ": "
                  << (listFile ? error : "cannot read the file") << "\n";
        return 1;
    }
    std::vector<std::vector<float>> sounds;
    for (SpeechWord& word : words) {
        WavSound sound;
        if (!readWav(soundFolder + "/" + word.symbol + ".wav", sound, error)) {
            std::cerr << "speechrom: " << error << "\n";
            return 1;
        }
        if (sound.sampleRate != kLpcSampleRate) {
            std::cerr << "speechrom: " << word.symbol << ".wav is not 8000 Hz\n";
            return 1;
        }
        word.sourceMs = static_cast<int>(sound.samples.size() * 1000 / kLpcSampleRate);
        sounds.push_back(std::move(sound.samples));
    }
    LpcEncoderOptions options;
    // Repeat frames save room at some cost in clarity (a filter held over a
    // frame where it moved): the words are encoded at the encoder's usual
    // threshold, and only if they do not fit in the ROM at thresholds 0.1 dB
    // higher in turn.
    SpeechRomImage image;
    const double firstRepeatDb = options.repeatDb;
    for (int step = 0;; ++step) {
        options.repeatDb = firstRepeatDb + 0.1 * step;
        for (std::size_t i = 0; i < words.size(); ++i) {
            words[i].frames = encodeLpc(sounds[i], options);
        }
        if (buildSpeechRom(words, image, error)) {
            break;
        }
        if (step == 40) {
            std::cerr << "speechrom: " << error << "\n";
            return 1;
        }
    }
    std::ofstream rom(romPath, std::ios::binary | std::ios::trunc);
    rom.write(reinterpret_cast<const char*>(image.bytes.data()),
              static_cast<std::streamsize>(image.bytes.size()));
    std::ofstream symbols(symbolPath, std::ios::binary | std::ios::trunc);
    symbols << speechSymbols(words, image);
    if (!rom || !symbols) {
        std::cerr << "speechrom: cannot write the output files\n";
        return 1;
    }
    std::cout << words.size() << " words in " << image.wordBytes << " bytes, table "
              << words.size() * 2 << " bytes, " << 4096 - words.size() * 2 - image.wordBytes
              << " bytes free, repeat frames below " << options.repeatDb << " dB\n";
    return 0;
}
