#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Text helpers shared by every layer. Texts are UTF-8; in UTF-8 no ASCII byte occurs inside a
// multi-byte character, so plain byte searches for ASCII characters are character-safe.
namespace vardex {

// Removes the ASCII space and the full-width space (U+3000) at both ends. Tabs stay.
std::string trimBlanks(std::string_view text);

// Reads a decimal integer the forgiving way users type it: full-width ASCII forms (U+FF01 to
// U+FF5E) and the full-width space count as their ASCII forms; then leading blanks, an optional
// sign and the leading run of digits are read. No digits give 0. Values beyond 32 bits clamp to
// the nearest representable value instead of wrapping.
std::int32_t textToInt(std::string_view text);

// Decimal text of an integer.
std::string intToText(std::int64_t value);

// Folds ASCII A to Z to lower case; every other byte, including all bytes of multi-byte
// characters, stays as it is.
std::string asciiLower(std::string_view text);
void asciiLowerInPlace(std::string& text);

// Path rules. A folder and a name are joined with the platform's separator; when looking for a
// separator both "/" and "\" count, so that paths written on Windows keep working here.
inline constexpr char kPathSeparator =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif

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

}  // namespace vardex
