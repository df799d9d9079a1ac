#include "platform/folders.h"

#include "platform/text.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

const char16_t kPathSeparator = u'/';

std::u16string exeFolder() {
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) {
        return std::u16string();
    }
    std::u16string name = utf16FromUtf8(std::string(buffer, static_cast<std::size_t>(length)));
    const std::size_t cut = name.find_last_of(u"\\/");
    return cut == std::u16string::npos ? name : name.substr(0, cut);
}

bool roamingAppDataFolder(std::u16string& folder) {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
        folder = utf16FromUtf8(config);
        return true;
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        folder = utf16FromUtf8(home) + u"/.config";
        return true;
    }
    return false;
}

bool replaceFile(const std::u16string& from, const std::u16string& to) {
    return std::rename(utf8FromUtf16(from).c_str(), utf8FromUtf16(to).c_str()) == 0;
}

std::filesystem::path pathFromUtf16(const std::u16string& path) {
    return std::filesystem::path(utf8FromUtf16(path));
}
