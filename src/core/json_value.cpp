#include "core/json_value.h"

#include <algorithm>

namespace vardex {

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

const JsonValue* JsonValue::find(std::string_view key) const {
    return const_cast<JsonValue*>(this)->find(key);
}

JsonValue* JsonValue::find(std::string_view key) {
    if (auto* members = std::get_if<Object>(&m_value)) {
        auto it = std::find_if(members->begin(), members->end(),
                               [&](const JsonMember& m) { return m.name == key; });
        return it == members->end() ? nullptr : &it->value;
    }
    if (auto* elements = std::get_if<Array>(&m_value)) {
        std::size_t index = 0;
        if (arrayIndexOf(key, index) && index < elements->size()) {
            return &(*elements)[index];
        }
    }
    return nullptr;
}

JsonValue& JsonValue::setMember(std::string_view name, JsonValue value) {
    Object& members = asObject();
    for (JsonMember& m : members) {
        if (m.name == name) {
            m.value = std::move(value);
            return m.value;
        }
    }
    members.push_back(JsonMember{std::string(name), std::move(value)});
    return members.back().value;
}

bool JsonValue::eraseMember(std::string_view name) {
    Object& members = asObject();
    auto it = std::find_if(members.begin(), members.end(),
                           [&](const JsonMember& m) { return m.name == name; });
    if (it == members.end()) {
        return false;
    }
    members.erase(it);
    return true;
}

int JsonValue::depth(int limit) const {
    if (limit < 0) {
        return 0;
    }
    int deepest = 0;
    if (const auto* elements = std::get_if<Array>(&m_value)) {
        for (const JsonValue& e : *elements) {
            deepest = std::max(deepest, e.depth(limit - 1));
            if (deepest >= limit) {
                break;
            }
        }
        return deepest + 1;
    }
    if (const auto* members = std::get_if<Object>(&m_value)) {
        for (const JsonMember& m : *members) {
            deepest = std::max(deepest, m.value.depth(limit - 1));
            if (deepest >= limit) {
                break;
            }
        }
        return deepest + 1;
    }
    return 0;
}

}  // namespace vardex
