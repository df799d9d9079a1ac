/*
 * Reads small files and looks after kept copies through std::filesystem, with pathFromUtf16
 * supplying the platform's form of each name. The filesystem queries use error codes, so their
 * failures become return values. unusedKeepPath only picks a name; copyToNewFile checks again and
 * fails if that name has been taken since.
 */
#include "platform/folders.h"

#include <fstream>
#include <system_error>

SmallFileRead readSmallFile(const std::u16string& path, std::size_t maxBytes, std::string& bytes) {
    std::error_code error;
    const std::filesystem::path name = pathFromUtf16(path);
    const std::filesystem::file_status status = std::filesystem::status(name, error);
    // A missing file may set the error code as well, so this test has to come before the one on
    // error.
    if (status.type() == std::filesystem::file_type::not_found) {
        return SmallFileRead::Missing;
    }
    if (error || status.type() != std::filesystem::file_type::regular) {
        return SmallFileRead::Unreadable;
    }
    std::ifstream file(name, std::ios::binary);
    if (!file) {
        return SmallFileRead::Unreadable;
    }
    std::string text;
    char piece[4096];
    // The last, short read fails but still delivers bytes, hence the gcount test: 5000 bytes
    // arrive as 4096 and then 904.
    while (file.read(piece, sizeof piece) || file.gcount() > 0) {
        text.append(piece, static_cast<std::size_t>(file.gcount()));
        // Exactly maxBytes is accepted. On every result but Ok the caller's bytes stay unchanged.
        if (text.size() > maxBytes) {
            return SmallFileRead::TooLarge;
        }
    }
    if (file.bad()) {
        return SmallFileRead::Unreadable;
    }
    bytes.swap(text);
    return SmallFileRead::Ok;
}

std::u16string unusedKeepPath(const std::u16string& path) {
    std::error_code error;
    const std::u16string first = path + u".bad";
    // A name that cannot be checked counts as taken. After .bad the loop tries .bad.1 up to
    // .bad.9999.
    if (!std::filesystem::exists(pathFromUtf16(first), error) && !error) {
        return first;
    }
    for (int n = 1; n < 10000; ++n) {
        std::u16string candidate = first + u".";
        for (char ch : std::to_string(n)) {
            candidate += static_cast<char16_t>(ch);
        }
        if (!std::filesystem::exists(pathFromUtf16(candidate), error) && !error) {
            return candidate;
        }
    }
    return std::u16string();
}

bool copyToNewFile(const std::u16string& from, const std::u16string& to) {
    std::error_code error;
    // With copy_options::none an existing target is an error, so an earlier copy is kept.
    return std::filesystem::copy_file(pathFromUtf16(from), pathFromUtf16(to),
                                      std::filesystem::copy_options::none, error) &&
           !error;
}

bool isReadOnlyFile(const std::u16string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(pathFromUtf16(path), error);
    // A missing file, a folder or a failed query gives false.
    return !error && status.type() == std::filesystem::file_type::regular &&
           (status.permissions() & std::filesystem::perms::owner_write) ==
               std::filesystem::perms::none;
}

void removeFileIfAny(const std::u16string& path) {
    std::error_code error;
    const std::filesystem::path name = pathFromUtf16(path);
    if (std::filesystem::is_regular_file(name, error)) {
        std::filesystem::remove(name, error);
    }
}
