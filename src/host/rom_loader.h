// Finding and reading the clock's four dump files in a folder the user
// names: the files are read, their sizes checked and the PLAs parsed, and
// the board gets the result as a RomSet of bytes.
#pragma once

#include "emu/rom_set.h"

#include <string>
#include <vector>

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
