// Finding and reading the clock's four dump files in a folder the user
// names: the files are read, their sizes checked and the PLAs parsed, and
// the board gets the result as a RomSet of bytes.
#pragma once

#include "emu/rom_set.h"

#include <string>
#include <vector>

// The four dump files' names, and the order in which they are looked for
// (and so the order in which a missing one is reported).
inline constexpr const char* kProgramRomFile = "mp1343.u1";
inline constexpr const char* kSpeechRomFile = "cm72010.u3";
inline constexpr const char* kMicroPlaFile = "tms1100_common1_micro.pla";
inline constexpr const char* kOutputPlaFile = "tms1100_vclock3_output.pla";
struct DumpFile {
    const char* name;
    std::vector<unsigned char> RomSet::*bytes;
};
inline constexpr DumpFile kDumpFiles[] = {
    {kProgramRomFile, &RomSet::programRom},
    {kSpeechRomFile, &RomSet::speechRom},
    {kMicroPlaFile, &RomSet::microPla},
    {kOutputPlaFile, &RomSet::outputPla},
};
// "mp1343.u1, cm72010.u3, tms1100_common1_micro.pla and
// tms1100_vclock3_output.pla", for the messages and the help.
std::string dumpFileList();

// Reads at most this much of one dump file. A larger file is cut to one byte
// over the limit, so that it still fails its size check (or is taken as a
// PLA too large to be one) instead of filling the memory.
inline constexpr std::size_t kMaxDumpFileBytes = 16u * 1024u * 1024u;

// Looks for the file in the folder, then in its "vclock3" subfolder. A
// folder of that name counts as not found; a file that is there but cannot
// be opened or read is Unreadable.
enum class RomFileRead { Ok, Missing, Unreadable };
RomFileRead readRomFile(const std::wstring& folder, const char* fileName,
                        std::vector<unsigned char>& bytes);

// Loads all four files; on failure sets error to the message of the first
// failed check (a sentence, and for a PLA the file and its first line that
// could not be read) and the RomSet is to be dropped.
bool loadRomSet(const std::wstring& folder, RomSet& romSet, std::string& error);
