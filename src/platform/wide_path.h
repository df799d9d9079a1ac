// Wide-character file names as the Windows program keeps them, turned into
// file-system paths. On Windows a wide string is the native form. Elsewhere
// wchar_t holds UTF-32 and the file system takes UTF-8 bytes; the standard
// library's own conversion depends on the locale, which a program that never
// calls setlocale has set to plain ASCII, so the conversion is done here.
#pragma once

#include <filesystem>
#include <string>

#include "platform/text.h"

inline std::filesystem::path pathFromWide(const std::wstring& wide) {
#ifdef _WIN32
    return std::filesystem::path(wide);
#else
    return std::filesystem::path(utf8FromWide(wide));
#endif
}

// A file or folder name as the program received it on its command line:
// UTF-8 elsewhere, the ANSI code page on Windows.
std::wstring wideFromCommandLine(const std::string& text);
