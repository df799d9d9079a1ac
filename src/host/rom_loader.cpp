#include "host/rom_loader.h"

#include "platform/wide_path.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

struct DumpFile {
    const char* name;
    std::vector<unsigned char> RomSet::*bytes;
};

// The order in which the files are looked for, and so the order in which a
// missing one is reported.
constexpr DumpFile kDumpFiles[] = {
    {"mp1343.u1", &RomSet::programRom},
    {"cm72010.u3", &RomSet::speechRom},
    {"tms1100_common1_micro.pla", &RomSet::microPla},
    {"tms1100_vclock3_output.pla", &RomSet::outputPla},
};

bool readWholeFile(const std::filesystem::path& path, std::vector<unsigned char>& bytes) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::vector<unsigned char> contents;
    char chunk[65536];
    while (file && contents.size() <= kMaxDumpFileBytes) {
        file.read(chunk, sizeof chunk);
        std::size_t got = static_cast<std::size_t>(file.gcount());
        std::size_t room = kMaxDumpFileBytes + 1 - contents.size();
        if (got > room) {
            got = room;
        }
        contents.insert(contents.end(), chunk, chunk + got);
    }
    bytes.swap(contents);
    return true;
}

} // namespace

bool readRomFile(const std::wstring& folder, const char* fileName,
                 std::vector<unsigned char>& bytes) {
    // A folder name the file system cannot represent, or a failed
    // allocation, is a file that cannot be opened.
    try {
        std::filesystem::path base = pathFromWide(folder);
        if (readWholeFile(base / fileName, bytes)) {
            return true;
        }
        return readWholeFile(base / "vclock3" / fileName, bytes);
    } catch (const std::exception&) {
        return false;
    }
}

bool loadRomSet(const std::wstring& folder, RomSet& romSet, std::string& error) {
    RomSet loaded;
    for (const DumpFile& file : kDumpFiles) {
        if (!readRomFile(folder, file.name, loaded.*file.bytes)) {
            error = std::string("Could not find the ROM file ") + file.name + ".";
            return false;
        }
    }
    if (loaded.speechRom.size() != kSpeechRomBytes) {
        error = "The speech ROM (cm72010.u3) should be 4096 bytes.";
        return false;
    }
    if (loaded.programRom.size() != kProgramRomBytes) {
        error = "The clock program ROM (mp1343.u1) should be 2048 bytes.";
        return false;
    }
    if (loaded.microPla.size() > kMaxDumpFileBytes ||
        !parsePla(loaded.microPla, 8, 16, loaded.microTerms)) {
        error = "The microinstruction PLA file could not be read.";
        return false;
    }
    if (loaded.outputPla.size() > kMaxDumpFileBytes ||
        !parsePla(loaded.outputPla, 5, 8, loaded.outputTerms)) {
        error = "The output PLA file could not be read.";
        return false;
    }
    romSet = std::move(loaded);
    return true;
}
