/*
 * Carries out the folder and file functions with Windows calls, converting names between UTF-16
 * and wide strings at each call. Failures come back as false, or as an empty name from exePath,
 * and handles and system-allocated memory are released on those paths too.
 */
#include "platform/folders.h"

#include "platform/text.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

const char16_t kPathSeparator = u'\\';

std::u16string exePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        // A cut name returns the full buffer size, so only a smaller length is complete; otherwise
        // the buffer doubles, from 260 to 520 and so on. A failed call returns 0 and ends here
        // with an empty name.
        if (length < buffer.size()) {
            buffer.resize(length);
            return utf16FromWide(buffer.c_str());
        }
        buffer.resize(buffer.size() * 2); // a long path: the name was cut
    }
}

std::u16string exeFolder() {
    const std::u16string name = exePath();
    const std::size_t cut = name.find_last_of(u"\\/");
    return cut == std::u16string::npos ? name : name.substr(0, cut);
}

bool roamingAppDataFolder(std::u16string& folder) {
    PWSTR path = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path))) {
        // The caller of SHGetKnownFolderPath has to free the path even when the call fails;
        // freeing null does nothing.
        CoTaskMemFree(path);
        return false;
    }
    folder = utf16FromWide(path);
    CoTaskMemFree(path);
    return true;
}

bool replaceFile(const std::u16string& from, const std::u16string& to) {
    // Windows refuses to replace a read-only file; say so before asking, as
    // not every implementation of the call does.
    const DWORD attributes = GetFileAttributesW(wideFromUtf16(to).c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing target would
    // look read-only.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return MoveFileExW(wideFromUtf16(from).c_str(), wideFromUtf16(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool writeFileDurably(const std::u16string& path, const std::string& bytes) {
    HANDLE file = CreateFileW(wideFromUtf16(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool wrote =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
        written == bytes.size();
    const bool flushed = wrote && FlushFileBuffers(file) != 0;
    // CloseHandle stands first so that the handle is closed even after a failed write or flush.
    return CloseHandle(file) != 0 && flushed;
}

std::filesystem::path pathFromUtf16(const std::u16string& path) {
    return std::filesystem::path(wideFromUtf16(path));
}
