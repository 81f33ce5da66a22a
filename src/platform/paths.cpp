#include "platform/paths.h"

namespace vardex {

bool isPathSeparator(char c) {
    return c == '/' || c == '\\';
}

std::size_t lastPathSeparator(std::string_view path) {
    return path.find_last_of("/\\");
}

std::string joinFolderAndName(std::string_view folder, std::string_view name) {
    if (folder.empty()) {
        return std::string(name);
    }
    std::string out(folder);
    if (!isPathSeparator(folder.back())) {
        out.push_back(kPathSeparator);
    }
    out.append(name);
    return out;
}

std::string_view fileNameOf(std::string_view path) {
    const std::size_t pos = lastPathSeparator(path);
    return pos == std::string_view::npos ? path : path.substr(pos + 1);
}

std::string_view folderWithSeparatorOf(std::string_view path) {
    const std::size_t pos = lastPathSeparator(path);
    return pos == std::string_view::npos ? std::string_view() : path.substr(0, pos + 1);
}

std::filesystem::path pathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

}  // namespace vardex
