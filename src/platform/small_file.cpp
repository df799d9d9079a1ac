#include "platform/folders.h"

#include <fstream>
#include <system_error>

SmallFileRead readSmallFile(const std::u16string& path, std::size_t maxBytes, std::string& bytes) {
    std::error_code error;
    const std::filesystem::path name = pathFromUtf16(path);
    const std::filesystem::file_status status = std::filesystem::status(name, error);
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
    while (file.read(piece, sizeof piece) || file.gcount() > 0) {
        text.append(piece, static_cast<std::size_t>(file.gcount()));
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
