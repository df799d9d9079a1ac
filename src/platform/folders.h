// Where the program's files are, and replacing a file in one step.
#pragma once

#include <filesystem>
#include <string>

// The separator between a folder and a name: a backslash on Windows.
extern const char16_t kPathSeparator;

// The running executable's full file name.
std::u16string exePath();
// The folder of the running executable: its file name cut before the last
// backslash or slash, or the whole name when it holds neither.
std::u16string exeFolder();

// The user's roaming application-data folder (on other systems the XDG
// configuration folder); false when the system cannot give it.
bool roamingAppDataFolder(std::u16string& folder);

// Moves `from` onto `to`, replacing it, in one step within a folder: a
// reader sees the old file or the new one, never a partial one. The move
// reaches the disk before it returns. A read-only `to` is not replaced.
bool replaceFile(const std::u16string& from, const std::u16string& to);

// Writes the file whole and flushes it to the disk before it returns, so
// that a power cut after it leaves the whole file.
bool writeFileDurably(const std::u16string& path, const std::string& bytes);

// Reading a small file: the whole of it, if it exists, can be read and is
// no larger than maxBytes (a larger one is not read beyond that).
enum class SmallFileRead { Ok, Missing, Unreadable, TooLarge };
SmallFileRead readSmallFile(const std::u16string& path, std::size_t maxBytes, std::string& bytes);

// Keeping a copy of a file the program will not read or write over: the
// first of path.bad, path.bad.1, path.bad.2 ... that does not exist yet
// (empty if none is free), so that an earlier copy is never overwritten.
std::u16string unusedKeepPath(const std::u16string& path);
// Copies a file to a name that must not exist yet.
bool copyToNewFile(const std::u16string& from, const std::u16string& to);
// A file that exists and is marked read-only.
bool isReadOnlyFile(const std::u16string& path);
// Removes a file, if there is one (never a folder).
void removeFileIfAny(const std::u16string& path);

std::filesystem::path pathFromUtf16(const std::u16string& path);
