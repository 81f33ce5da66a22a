#include "platform/single_instance.h"

#include <cstdint>

namespace vardex {

std::string channelName(std::string_view absoluteConfigPath) {
    // FNV-1a: stable across builds and platforms, unlike std::hash, so that two builds of the
    // program find each other.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : absoluteConfigPath) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    constexpr char kDigits[] = "0123456789abcdef";
    std::string name = "vardex-";
    for (int shift = 60; shift >= 0; shift -= 4) {
        name.push_back(kDigits[(hash >> shift) & 0xF]);
    }
    return name;
}

}  // namespace vardex
