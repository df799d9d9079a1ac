// Text conversions between the program's UTF-16 strings, UTF-8 files and
// the platform's wide strings (UTF-16 on Windows, UTF-32 elsewhere).
#pragma once

#include <string>

// Invalid sequences become U+FFFD, one for each byte that starts no valid
// sequence, as the system's conversion does.
std::u16string utf16FromUtf8(const std::string& utf8);
// Unpaired surrogates become U+FFFD.
std::string utf8FromUtf16(const std::u16string& utf16);

std::wstring wideFromUtf16(const std::u16string& utf16);
// A wide string of UTF-32 (other systems) or UTF-16 (Windows) as UTF-8.
std::string utf8FromWide(const std::wstring& wide);
std::u16string utf16FromWide(const std::wstring& wide);
