#pragma once

#include <string>
#include <string_view>

namespace vardex {

// Text in the system's legacy 8-bit code page as UTF-8: GBK, the code page of Chinese Windows
// systems, which is what configuration files written by the older Windows program hold. A byte
// sequence that the code page does not define becomes U+FFFD, one per byte.
std::string legacyToUtf8(std::string_view text);

}  // namespace vardex
