#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "vardex/build_config.h"

namespace vardex {

// Path rules. A folder and a name are joined with the platform's separator; when looking for a
// separator both "/" and "\" count, so that paths written on Windows keep working here.
bool isPathSeparator(char c);
// Position of the last separator, or std::string_view::npos.
std::size_t lastPathSeparator(std::string_view path);
// The name alone when the folder is empty; otherwise the folder and the name, with one separator
// added only when the folder does not already end with one.
std::string joinFolderAndName(std::string_view folder, std::string_view name);
// The part after the last separator (the whole text when there is none).
std::string_view fileNameOf(std::string_view path);
// The part up to and including the last separator (empty when there is none).
std::string_view folderWithSeparatorOf(std::string_view path);

// A path in UTF-8, as std::filesystem and the file streams take it. A std::filesystem::path made
// from a plain std::string is read in the C runtime's code page on Windows, which is not UTF-8.
std::filesystem::path pathFromUtf8(std::string_view utf8);

}  // namespace vardex
