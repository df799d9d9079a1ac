/*
 * Builds a RomSet from the dump files: read, check the ROM sizes, parse the PLAs, then hand over
 * the result. loadRomSet walks kDumpFiles in order through readRomFile, which tries two places
 * with readWholeFile. The first failure ends the load with its message in error. Everything is
 * collected in a local set, so a failed load leaves the caller's romSet as it was.
 */
#include "host/rom_loader.h"

#include "platform/wide_path.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

std::string dumpFileList() {
    std::string list;
    const std::size_t count = std::size(kDumpFiles);
    for (std::size_t i = 0; i < count; ++i) {
        list += (i == 0 ? "" : i + 1 == count ? " and " : ", ");
        list += kDumpFiles[i].name;
    }
    return list;
}

namespace {

// Replaces bytes only on Ok. A status that cannot be determined, or a name that is neither a
// regular file nor a folder, counts as Unreadable, which gives the user a different message from
// Missing.
RomFileRead readWholeFile(const std::filesystem::path& path, std::vector<unsigned char>& bytes) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() != std::filesystem::file_type::regular) {
        // A folder of that name is no dump file.
        return status.type() == std::filesystem::file_type::not_found ||
                       status.type() == std::filesystem::file_type::directory
                   ? RomFileRead::Missing
                   : RomFileRead::Unreadable;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return RomFileRead::Unreadable;
    }
    std::vector<unsigned char> contents;
    char chunk[65536];
    // The limit is 16777216 bytes, or 256 full chunks. A longer file gets one more pass with room
    // for 1 byte, which makes 16777217 and ends the loop; a file of exactly the limit reads
    // nothing on that pass and stays within it.
    while (file && contents.size() <= kMaxDumpFileBytes) {
        file.read(chunk, sizeof chunk);
        std::size_t got = static_cast<std::size_t>(file.gcount());
        std::size_t room = kMaxDumpFileBytes + 1 - contents.size();
        if (got > room) {
            got = room;
        }
        contents.insert(contents.end(), chunk, chunk + got);
    }
    // Reaching the end sets only the eof and fail bits, so bad means a real read error and the
    // partial contents are dropped.
    if (file.bad()) {
        return RomFileRead::Unreadable;
    }
    bytes.swap(contents);
    return RomFileRead::Ok;
}

// " In FILE, line N could not be read: TEXT" for a rejected PLA.
std::string plaProblemText(const char* fileName, const PlaProblem& problem) {
    if (problem.line == 0) {
        return std::string(" ") + fileName + " holds no product terms.";
    }
    std::string shown;
    // Bytes outside printable ASCII become '?', so a binary file given as a PLA cannot put control
    // characters into the message.
    for (unsigned char c : problem.text) {
        shown += c >= 32 && c < 127 ? static_cast<char>(c) : '?';
    }
    return std::string(" In ") + fileName + ", line " + std::to_string(problem.line) +
           " could not be read: \"" + shown + "\".";
}

// One PLA file parsed, or the message: the sentence, then the file and
// the first line that could not be read.
bool parseDumpPla(const std::vector<unsigned char>& text, int inputs, int outputs, const char* kind,
                  const char* fileName, std::vector<PlaTerm>& terms, std::string& error) {
    const std::string sentence = std::string("The ") + kind + " PLA file could not be read.";
    // Comes before parsing because readWholeFile cuts an oversized file to one byte over the
    // limit, and the part that is left might still parse.
    if (text.size() > kMaxDumpFileBytes) {
        error = sentence + " " + fileName + " is larger than a PLA file can be.";
        return false;
    }
    PlaProblem problem;
    if (!parsePla(text, inputs, outputs, terms, &problem)) {
        error = sentence + plaProblemText(fileName, problem);
        return false;
    }
    // A file cut short at a line boundary reads as a smaller PLA; its
    // header still says how many terms there were.
    if (problem.declaredTerms >= 0 &&
        problem.termLines < static_cast<std::size_t>(problem.declaredTerms)) {
        terms.clear();
        error = sentence + " " + fileName + " declares " + std::to_string(problem.declaredTerms) +
                " product terms but holds only " + std::to_string(problem.termLines) +
                ": it may be cut short.";
        return false;
    }
    return true;
}

} // namespace

RomFileRead readRomFile(const std::wstring& folder, const char* fileName,
                        std::vector<unsigned char>& bytes) {
    // A folder name the file system cannot represent is a file that is not
    // there; a failed allocation one that cannot be read.
    try {
        std::filesystem::path base = pathFromWide(folder);
        const RomFileRead direct = readWholeFile(base / fileName, bytes);
        if (direct == RomFileRead::Ok) {
            return direct;
        }
        const RomFileRead sub = readWholeFile(base / "vclock3" / fileName, bytes);
        // The subfolder's result wins unless nothing is there. An unreadable file in the folder
        // and none in the subfolder gives Unreadable; an unreadable one followed by a good one in
        // the subfolder gives Ok.
        return sub == RomFileRead::Missing ? direct : sub;
    } catch (const std::bad_alloc&) {
        return RomFileRead::Unreadable;
    } catch (const std::exception&) {
        return RomFileRead::Missing;
    }
}

bool loadRomSet(const std::wstring& folder, RomSet& romSet, std::string& error) {
    RomSet loaded;
    for (const DumpFile& file : kDumpFiles) {
        // file.bytes is a pointer to a RomSet member, so each table entry picks the vector its
        // file is read into.
        switch (readRomFile(folder, file.name, loaded.*file.bytes)) {
        case RomFileRead::Ok:
            break;
        case RomFileRead::Missing:
            error = std::string("Could not find the ROM file ") + file.name + ".";
            return false;
        case RomFileRead::Unreadable:
            error = std::string("Could not open the ROM file ") + file.name +
                    ". It is there, but it could not be read.";
            return false;
        }
    }
    if (loaded.speechRom.size() != kSpeechRomBytes) {
        error = std::string("The speech ROM (") + kSpeechRomFile + ") should be 4096 bytes.";
        return false;
    }
    if (loaded.programRom.size() != kProgramRomBytes) {
        error =
            std::string("The clock program ROM (") + kProgramRomFile + ") should be 2048 bytes.";
        return false;
    }
    // The || stops at the first PLA that fails, so its message in error is not overwritten by the
    // second.
    if (!parseDumpPla(loaded.microPla, 8, 16, "microinstruction", kMicroPlaFile, loaded.microTerms,
                      error) ||
        !parseDumpPla(loaded.outputPla, 5, 8, "output", kOutputPlaFile, loaded.outputTerms,
                      error)) {
        return false;
    }
    romSet = std::move(loaded);
    return true;
}
