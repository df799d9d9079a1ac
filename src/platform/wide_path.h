// Wide-character file names as the Windows program keeps them, turned into
// file-system paths. On Windows a wide string is the native form. Elsewhere
// wchar_t holds UTF-32 and the file system takes UTF-8 bytes; the standard
// library's own conversion depends on the locale, which a program that never
// calls setlocale has set to plain ASCII, so the conversion is done here.
#pragma once

#include <filesystem>
#include <string>

inline std::filesystem::path pathFromWide(const std::wstring& wide) {
#ifdef _WIN32
    return std::filesystem::path(wide);
#else
    std::string utf8;
    utf8.reserve(wide.size());
    for (wchar_t ch : wide) {
        auto code = static_cast<unsigned long>(ch);
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            code = 0xFFFD;
        }
        if (code < 0x80) {
            utf8 += static_cast<char>(code);
        } else if (code < 0x800) {
            utf8 += static_cast<char>(0xC0 | (code >> 6));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (code >> 12));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (code >> 18));
            utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return std::filesystem::path(utf8);
#endif
}

// A file or folder name as the program received it on its command line:
// UTF-8 elsewhere, the ANSI code page on Windows.
std::wstring wideFromCommandLine(const std::string& text);
