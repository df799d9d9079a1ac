// Dump files found through Windows paths: backslashes, a drive letter and
// a folder name outside any code page.
#include "emu/rom_set.h"
#include "host/rom_loader.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>

namespace {

// The ASSERT leaves only this helper when a write fails: the test is marked as failed but carries
// on. Building the stream from a filesystem path keeps the wide name intact, where a narrow string
// would go through the code page.
void writeFile(const std::wstring& path, const std::string& bytes) {
    std::ofstream file(std::filesystem::path(path), std::ios::binary);
    file << bytes;
    ASSERT_TRUE(file) << "cannot write the fixture";
}

TEST(WindowsPaths, LoadsFromTheVclock3SubfolderOfAUnicodeFolder) {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    std::wstring folder = std::wstring(temp) + L"Quillomat \u6642\u8a08 \u00e9t\u00e9";
    std::wstring sub = folder + L"\\vclock3";
    // CreateDirectoryW makes one level at a time, so the parent comes first. The results are
    // ignored, so a folder left by an earlier run does no harm.
    CreateDirectoryW(folder.c_str(), nullptr);
    CreateDirectoryW(sub.c_str(), nullptr);
    writeFile(sub + L"\\mp1343.u1", std::string(2048, '\x01'));
    writeFile(sub + L"\\cm72010.u3", std::string(4096, '\x02'));
    // The micro terms go into the folder itself and the other three files into the subfolder, so
    // one load has to look in both places.
    writeFile(folder + L"\\tms1100_common1_micro.pla", "-------- 1111111111111111\r\n");
    writeFile(sub + L"\\tms1100_vclock3_output.pla", "----- 11111111\r\n");

    RomSet set;
    std::string error;
    EXPECT_TRUE(loadRomSet(folder, set, error)) << error;
    EXPECT_EQ(set.programRom.size(), 2048u);
    EXPECT_EQ(set.microTerms.size(), 1u);

    DeleteFileW((sub + L"\\cm72010.u3").c_str());
    EXPECT_FALSE(loadRomSet(folder, set, error));
    EXPECT_EQ(error, "Could not find the ROM file cm72010.u3.");
    std::filesystem::remove_all(std::filesystem::path(folder));
}

TEST(WindowsPaths, SettingsBesideTheExecutableAndReplacedInOneStep) {
    wchar_t module[260];
    GetModuleFileNameW(nullptr, module, 260);
    // The expected folder ends before the last separator: C:\a\t.exe gives C:\a, which is why the
    // settings path adds its own backslash.
    std::wstring name(module);
    EXPECT_EQ(wideFromUtf16(exeFolder()), name.substr(0, name.find_last_of(L"\\/")));
    EXPECT_EQ(settingsFilePath(), exeFolder() + u"\\settings.json");
    std::u16string roaming;
    EXPECT_TRUE(roamingAppDataFolder(roaming));
    EXPECT_FALSE(roaming.empty());

    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    const std::wstring folder = std::wstring(temp) + L"Quillomat \u00e9t\u00e9 \u6642";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::u16string file = utf16FromWide(folder) + u"\\settings.json";
    Settings record;
    record.rom_folder = utf16FromWide(folder);
    record.volume = 42;
    ASSERT_TRUE(record.saveTo(file));
    // Saving again while the first file exists is the point: 42 read back would mean the old file
    // had stayed.
    record.volume = 43;
    ASSERT_TRUE(record.saveTo(file)); // replaces the existing file
    Settings loaded;
    ASSERT_TRUE(loaded.loadFromFiles(file, u""));
    EXPECT_EQ(loaded.volume, 43);
    EXPECT_EQ(loaded.rom_folder, record.rom_folder);
    std::filesystem::remove_all(std::filesystem::path(folder));
}

} // namespace
