// speechrom: builds the open speech ROM from a word list and one 8000 Hz
// WAV file per word (SYMBOL.wav in the sound folder).
#include "lpc/speech_rom_builder.h"
#include "lpc/wav_file.h"

#include <fstream>
#include <iostream>
#include <sstream>

// Exits with 2 when an option is missing, 1 when a read, check or write fails, and 0 when both
// files are written. The outputs are opened only after each word is encoded and packed, so a bad
// sound leaves earlier output files as they were.
int main(int argc, char** argv) {
    std::string wordList, soundFolder, romPath, symbolPath;
    // Arguments go in pairs. The test on i + 1 keeps argv[i + 1] in range, so a last name without
    // a value is dropped.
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
    // An empty list sets the fail bit of listText, not of listFile, so it still reaches
    // parseWordList, as an empty text.
    if (!listFile || !parseWordList(listText.str(), words, error)) {
        std::cerr << "speechrom: " << wordList << ": "
                  << (listFile ? error : "cannot read the file") << "\n";
        return 1;
    }
    for (SpeechWord& word : words) {
        WavSound sound;
        if (!readWav(soundFolder + "/" + word.symbol + ".wav", sound, error)) {
            std::cerr << "speechrom: " << error << "\n";
            return 1;
        }
        // encodeLpc gets the samples without their rate, so the rate has to be checked here.
        if (sound.sampleRate != kLpcSampleRate) {
            std::cerr << "speechrom: " << word.symbol << ".wav is not 8000 Hz\n";
            return 1;
        }
        word.frames = encodeLpc(sound.samples);
        // Multiplied before dividing to keep the fraction of a second: 4000 samples give 500 ms,
        // where 4000 / 8000 first would give 0.
        word.sourceMs = static_cast<int>(sound.samples.size() * 1000 / kLpcSampleRate);
    }
    SpeechRomImage image;
    if (!buildSpeechRom(words, image, error)) {
        std::cerr << "speechrom: " << error << "\n";
        return 1;
    }
    std::ofstream rom(romPath, std::ios::binary | std::ios::trunc);
    rom.write(reinterpret_cast<const char*>(image.bytes.data()),
              static_cast<std::streamsize>(image.bytes.size()));
    std::ofstream symbols(symbolPath, std::ios::binary | std::ios::trunc);
    symbols << speechSymbols(words, image);
    // A failed open leaves its stream failed, so this one test covers opening too.
    if (!rom || !symbols) {
        std::cerr << "speechrom: cannot write the output files\n";
        return 1;
    }
    std::cout << words.size() << " words in " << image.wordBytes << " bytes, table "
              << words.size() * 2 << " bytes, " << 4096 - words.size() * 2 - image.wordBytes
              << " bytes free\n";
    return 0;
}
