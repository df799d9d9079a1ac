/*
 * Builds a folder of ROM dumps from a freshly assembled program, generated speech frames and two
 * PLA files copied out of the source tree, and loads such a folder into a machine or an engine.
 * Both installRomFolder overloads go through one template, which reads the whole folder into a
 * RomSet before it touches the target.
 */
#include "support/rom_folder.h"

#include "host/rom_loader.h"

#include "asm/assembler.h"
#include "support/speech_fixture.h"

#include <fstream>
#include <random>
#include <type_traits>

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

} // namespace

bool writeTestRomFolder(const fs::path& folder, int voicedFrames, std::string& error) {
    fs::create_directories(folder);
    Assembler assembler = makeOpenAssembler();
    AssembledProgram program;
    std::vector<std::string> errors;
    if (!assembler.assembleFile(QUILL_SOURCE_DIR "/tests/runner/show_and_speak.asm", program,
                                errors)) {
        error = errors.empty() ? "the test program does not assemble" : errors[0];
        return false;
    }
    writeFile(folder / "mp1343.u1", program.image);

    SpeechBits speech;
    // The write position counts bits, so 0x010 * 8 = 128 puts the first frame at byte 16 and
    // leaves the bytes before it zero.
    speech.bit = 0x010 * 8;
    const unsigned k[10] = {20, 11, 9, 8, 7, 6, 5, 4, 3, 2};
    for (int i = 0; i < voicedFrames; ++i) {
        speech.voicedFrame(10, 12, k);
    }
    speech.stopFrame();
    writeFile(folder / "cm72010.u3", speech.bytes);
    // Without overwrite_existing, copy_file would throw when the same folder is filled a second
    // time.
    for (const char* pla : {"tms1100_common1_micro.pla", "tms1100_vclock3_output.pla"}) {
        fs::copy_file(fs::path(QUILL_SOURCE_DIR "/firmware") / pla, folder / pla,
                      fs::copy_options::overwrite_existing);
    }
    return true;
}

fs::path makeTemporaryFolder(const std::string& prefix) {
    std::random_device random;
    fs::path folder = fs::temp_directory_path() / (prefix + std::to_string(random()));
    fs::create_directories(folder);
    return folder;
}

namespace {

template <typename Target>
bool installFrom(const std::filesystem::path& folder, Target& target, std::string& error) {
    RomSet romSet;
    // A set that fails to load returns here, so the target keeps what it had.
    if (!loadRomSet(folder.wstring(), romSet, error)) {
        return false;
    }
    // The branch has to be chosen at compile time: with a plain if, both calls would have to
    // compile for both target types.
    if constexpr (std::is_same_v<Target, AudioEngine>) {
        target.lockClock()->loadRomSet(romSet);
    } else {
        target.loadRomSet(romSet);
    }
    return true;
}

} // namespace

bool installRomFolder(const std::filesystem::path& folder, VClock3::Machine& machine,
                      std::string& error) {
    return installFrom(folder, machine, error);
}

bool installRomFolder(const std::filesystem::path& folder, AudioEngine& engine,
                      std::string& error) {
    return installFrom(folder, engine, error);
}
