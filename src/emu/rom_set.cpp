#include "emu/rom_set.h"

#include "platform/wide_path.h"

#include <cstdio>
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

bool isBlank(unsigned char byte) {
    return byte == ' ' || byte == '\t';
}

bool isInputCharacter(unsigned char byte) {
    return byte == '0' || byte == '1' || byte == '-' || byte == '~';
}

// One term line, already known not to be a comment or directive.
enum class LineResult { Blank, Term, NoTerm, Reject };

LineResult parseTermLine(const unsigned char* line, std::size_t length, int inputs, int outputs,
                         PlaTerm& term) {
    // Fields longer than the widths are counted, not stored: a PLA never
    // has more than 16 outputs, and an over-long field rejects the file.
    char inputField[32];
    char outputField[32];
    std::size_t inputCount = 0;
    std::size_t outputCount = 0;
    bool inOutputField = false;
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char byte = line[i];
        if (isInputCharacter(byte)) {
            if (inOutputField) {
                if (outputCount < sizeof outputField) {
                    outputField[outputCount] = static_cast<char>(byte);
                }
                ++outputCount;
            } else {
                if (inputCount < sizeof inputField) {
                    inputField[inputCount] = static_cast<char>(byte);
                }
                ++inputCount;
            }
        } else if (isBlank(byte) && inputCount > 0) {
            inOutputField = true;
        }
    }
    if (inputCount == 0) {
        return LineResult::Blank;
    }
    if (inputCount != static_cast<std::size_t>(inputs) ||
        outputCount != static_cast<std::size_t>(outputs)) {
        return LineResult::Reject;
    }
    term = PlaTerm{};
    for (int i = 0; i < inputs; ++i) {
        switch (inputField[i]) {
        case '~':
            return LineResult::NoTerm;
        case '0':
            term.mask |= 1u << i;
            break;
        case '1':
            term.mask |= 1u << i;
            term.value |= 1u << i;
            break;
        default:
            break;
        }
    }
    for (int j = 0; j < outputs; ++j) {
        if (outputField[j] == '1') {
            term.outputs |= 1u << j;
        }
    }
    return LineResult::Term;
}

bool parsePlaLines(const std::vector<unsigned char>& bytes, int inputs, int outputs,
                   std::vector<PlaTerm>& terms) {
    terms.clear();
    if (inputs < 1 || inputs > 32 || outputs < 1 || outputs > 32) {
        return false;
    }
    const unsigned char* data = bytes.data();
    std::size_t size = bytes.size();
    std::size_t start = 0;
    while (start < size) {
        std::size_t end = start;
        while (end < size && data[end] != '\r' && data[end] != '\n') {
            ++end;
        }
        std::size_t length = end - start;
        bool skipped = length > 0 && (data[start] == '#' || data[start] == '.');
        if (!skipped) {
            PlaTerm term;
            switch (parseTermLine(data + start, length, inputs, outputs, term)) {
            case LineResult::Reject:
                terms.clear();
                return false;
            case LineResult::Term:
                terms.push_back(term);
                break;
            case LineResult::Blank:
            case LineResult::NoTerm:
                break;
            }
        }
        start = end + 1;
    }
    return !terms.empty();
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

bool parsePla(const std::vector<unsigned char>& bytes, int inputs, int outputs,
              std::vector<PlaTerm>& terms) {
    try {
        return parsePlaLines(bytes, inputs, outputs, terms);
    } catch (const std::bad_alloc&) {
        terms.clear();
        return false;
    }
}

uint32_t evaluatePla(const std::vector<PlaTerm>& terms, uint32_t input) {
    uint32_t result = 0;
    for (const PlaTerm& term : terms) {
        if ((input & term.mask) == term.value) {
            result |= term.outputs;
        }
    }
    return result;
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
