// Packs encoded words into the clock's 4096-byte speech ROM: a word table
// at the start, two bytes a word holding the word's address as READ AND
// BRANCH reads it (low byte first, 14 bits), then the words, each starting
// on a byte boundary.
#pragma once

#include "lpc/lpc_encoder.h"

#include <string>
#include <vector>

struct SpeechWord {
    std::string symbol; // WORD_SEVEN
    std::string text;   // what was spoken
    std::vector<LpcFrame> frames;
    int sourceMs = 0; // length of the source sound
};

struct SpeechRomImage {
    std::vector<unsigned char> bytes; // 4096
    std::vector<unsigned> addresses;  // of each word
    std::size_t wordBytes = 0;        // taken by the words themselves
};

// False with a message when the words do not fit.
bool buildSpeechRom(const std::vector<SpeechWord>& words, SpeechRomImage& image,
                    std::string& error);

// The assembly include file: one .equ per word with its table index, and
// the table address and length of each word in a comment.
std::string speechSymbols(const std::vector<SpeechWord>& words, const SpeechRomImage& image);

// Reads a word list: one word a line, its symbol and then the text to
// speak; '#' starts a comment line.
bool parseWordList(const std::string& text, std::vector<SpeechWord>& words, std::string& error);
