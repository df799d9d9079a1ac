/*
 * Carries out the folder and file functions with POSIX calls, converting names from UTF-16 to
 * UTF-8 on the way in and back on the way out. writeFileDurably flushes a file's contents, and
 * replaceFile then swaps it into place and flushes the folder, so calling them in that order puts
 * the data on disk before the name points to it.
 */
#include "platform/folders.h"

#include "platform/text.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char16_t kPathSeparator = u'/';

std::u16string exePath() {
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) {
        return std::u16string();
    }
    // readlink writes no terminating zero, so the string is built from the length it returned.
    return utf16FromUtf8(std::string(buffer, static_cast<std::size_t>(length)));
}

std::u16string exeFolder() {
    const std::u16string name = exePath();
    const std::size_t cut = name.find_last_of(u"\\/");
    return cut == std::u16string::npos ? name : name.substr(0, cut);
}

bool roamingAppDataFolder(std::u16string& folder) {
    // A variable that is set but empty counts as unset, and HOME is tried next.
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

namespace {

// A rename changes the folder's entry, not the file, so the folder is what gets flushed. "/a/b"
// gives "/a", "/b" gives "/", and "b" gives ".".
bool syncFolderOf(const std::string& path) {
    const std::size_t cut = path.find_last_of('/');
    const std::string folder = cut == std::string::npos ? "."
                               : cut == 0               ? "/"
                                                        : path.substr(0, cut);
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0) {
        return false;
    }
    const bool synced = fsync(descriptor) == 0;
    close(descriptor);
    return synced;
}

} // namespace

bool replaceFile(const std::u16string& from, const std::u16string& to) {
    const std::string target = utf8FromUtf16(to);
    // As on Windows, a file marked read-only is not replaced (a rename here
    // would only ask the folder).
    struct stat status {};
    // When the target does not exist, stat fails and the rename goes ahead, so a first save works.
    if (stat(target.c_str(), &status) == 0 && (status.st_mode & S_IWUSR) == 0) {
        return false;
    }
    if (std::rename(utf8FromUtf16(from).c_str(), target.c_str()) != 0) {
        return false;
    }
    syncFolderOf(target);
    return true;
}

bool writeFileDurably(const std::u16string& path, const std::string& bytes) {
    const int descriptor = open(utf8FromUtf16(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (descriptor < 0) {
        return false;
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        // write may take only part: if 4096 of 10000 bytes go through, the next call asks for the
        // remaining 5904.
        const ssize_t step = write(descriptor, bytes.data() + written, bytes.size() - written);
        if (step <= 0) {
            close(descriptor);
            return false;
        }
        written += static_cast<std::size_t>(step);
    }
    const bool synced = fsync(descriptor) == 0;
    // close stands first in the expression so that it runs even when fsync failed.
    return close(descriptor) == 0 && synced;
}

std::filesystem::path pathFromUtf16(const std::u16string& path) {
    return std::filesystem::path(utf8FromUtf16(path));
}
