#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vardex {

// Length of the well-formed UTF-8 character at text[pos] and its code point; 0 when the bytes
// there are not one (overlong forms, surrogates and values beyond U+10FFFF included).
std::size_t decodeUtf8Char(std::string_view text, std::size_t pos, char32_t& codePoint);

bool isValidUtf8(std::string_view text);

}  // namespace vardex
