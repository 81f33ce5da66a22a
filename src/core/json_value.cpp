#include "core/json_value.h"

#include <algorithm>

namespace vardex {
namespace {

// Whether `key` is an array index as a script sees it, and which one.
bool arrayIndexOf(std::string_view key, std::size_t& index) {
    // Canonical decimal only: "01" or "+1" name ordinary members, as they do in a script.
    if (key.empty() || key.size() > 10 || (key.size() > 1 && key[0] == '0')) {
        return false;
    }
    std::uint64_t value = 0;
    for (char c : key) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value >= 0xFFFFFFFFull) {
        return false;
    }
    index = static_cast<std::size_t>(value);
    return true;
}

}  // namespace

const JsonValue* JsonValue::find(std::string_view key) const {
    if (const auto* members = std::get_if<Object>(&m_value)) {
        const auto it = std::find_if(members->begin(), members->end(),
                                     [&](const JsonMember& m) { return m.name == key; });
        return it == members->end() ? nullptr : &it->value;
    }
    if (const auto* elements = std::get_if<Array>(&m_value)) {
        std::size_t index = 0;
        if (arrayIndexOf(key, index) && index < elements->size()) {
            return &(*elements)[index];
        }
    }
    return nullptr;
}

}  // namespace vardex
