#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace vardex {

// A text joined from parts at compile time: texts that take the version number are still plain
// std::string_view data, like every other text.
template <std::size_t Size>
struct JoinedText {
    std::array<char, Size> chars{};

    constexpr std::string_view view() const { return {chars.data(), Size}; }
};

template <const auto& Parts>
constexpr auto joinTexts() {
    constexpr std::size_t size = [] {
        std::size_t total = 0;
        for (std::string_view part : Parts) {
            total += part.size();
        }
        return total;
    }();
    JoinedText<size> joined;
    std::size_t at = 0;
    for (std::string_view part : Parts) {
        for (char c : part) {
            joined.chars[at++] = c;
        }
    }
    return joined;
}

}  // namespace vardex
