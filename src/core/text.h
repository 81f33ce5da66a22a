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

}  // namespace vardex
