/*
 * Turns a command-line argument into a wide string, with one implementation for Windows and one
 * for other systems.
 */
#include "platform/wide_path.h"

#ifdef _WIN32
#include <windows.h>

std::wstring wideFromCommandLine(const std::string& text) {
    if (text.empty()) {
        return std::wstring();
    }
    // With no output buffer the call returns the length needed; a failure gives 0 and so an empty
    // result.
    const int length =
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                            length);
    }
    return wide;
}

#else

#include "platform/text.h"

// UTF-8; a malformed sequence becomes U+FFFD.
std::wstring wideFromCommandLine(const std::string& text) {
    return wideFromUtf16(utf16FromUtf8(text));
}

#endif
