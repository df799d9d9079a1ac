// A ROM set folder for board-level tests and benchmarks: the test program
// tests/runner/show_and_speak.asm, a speech ROM with one utterance at 0x010,
// and the open PLAs.
#pragma once

#include "audio/audio_engine.h"
#include "emu/machine.h"

#include <filesystem>
#include <string>

// Writes the four dump files into the folder (created if needed). The
// utterance holds the given number of voiced frames and a stop frame.
// Returns false with a message when the program does not assemble.
bool writeTestRomFolder(const std::filesystem::path& folder, int voicedFrames, std::string& error);

// Loads the dump files of a folder and installs them into the board, or
// into the engine (which also connects its display reader).
bool installRomFolder(const std::filesystem::path& folder, VClock3::Machine& machine,
                      std::string& error);
bool installRomFolder(const std::filesystem::path& folder, AudioEngine& engine,
                      std::string& error);

// A fresh folder under the system's temporary folder.
std::filesystem::path makeTemporaryFolder(const std::string& prefix);
