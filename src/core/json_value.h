#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vardex {

class JsonValue;
struct JsonMember;

// One value of the document model: the JSON types plus `undefined`, what a missing member or a
// blank text evaluates to. Objects keep their members in the order in which they were read, which
// is the order the writer uses.
class JsonValue {
public:
    enum class Type { Undefined, Null, Boolean, Number, String, Array, Object };
    using Array = std::vector<JsonValue>;
    using Object = std::vector<JsonMember>;

    // Defined below, where JsonMember is complete.
    JsonValue();  // undefined
    JsonValue(std::nullptr_t);
    JsonValue(bool value);
    JsonValue(double value);
    JsonValue(std::int32_t value);
    explicit JsonValue(std::string text);
    explicit JsonValue(const char* text);
    JsonValue(Array elements);
    JsonValue(Object members);

    static JsonValue null();
    static JsonValue array();
    static JsonValue object();

    Type type() const { return static_cast<Type>(m_value.index()); }
    bool isUndefined() const { return type() == Type::Undefined; }
    // True for null and undefined alike: the values a script compares equal to null.
    bool isNullish() const { return type() == Type::Undefined || type() == Type::Null; }
    bool isNull() const { return type() == Type::Null; }
    bool isBoolean() const { return type() == Type::Boolean; }
    bool isNumber() const { return type() == Type::Number; }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }

    // Accessors for a value of the matching type (checked: std::bad_variant_access otherwise).
    bool asBoolean() const { return std::get<bool>(m_value); }
    double asNumber() const { return std::get<double>(m_value); }
    const std::string& asString() const { return std::get<std::string>(m_value); }
    std::string& asString() { return std::get<std::string>(m_value); }
    const Array& asArray() const { return std::get<Array>(m_value); }
    Array& asArray() { return std::get<Array>(m_value); }
    const Object& asObject() const { return std::get<Object>(m_value); }
    Object& asObject() { return std::get<Object>(m_value); }

    // The member of an object or the element of an array that `key` names (an array index is
    // the canonical decimal text of a number below 2^32 - 1); nullptr for anything else.
    const JsonValue* find(std::string_view key) const;

    friend bool operator==(const JsonValue&, const JsonValue&) = default;

private:
    struct Null {
        friend bool operator==(Null, Null) = default;
    };
    std::variant<std::monostate, Null, bool, double, std::string, Array, Object> m_value;
};

struct JsonMember {
    std::string name;
    JsonValue value;
    friend bool operator==(const JsonMember&, const JsonMember&) = default;
};

inline JsonValue::JsonValue() = default;
inline JsonValue::JsonValue(std::nullptr_t) : m_value(Null{}) {}
inline JsonValue::JsonValue(bool value) : m_value(value) {}
inline JsonValue::JsonValue(double value) : m_value(value) {}
inline JsonValue::JsonValue(std::int32_t value) : m_value(static_cast<double>(value)) {}
inline JsonValue::JsonValue(std::string text) : m_value(std::move(text)) {}
inline JsonValue::JsonValue(const char* text) : JsonValue(std::string(text)) {}
inline JsonValue::JsonValue(Array elements) : m_value(std::move(elements)) {}
inline JsonValue::JsonValue(Object members) : m_value(std::move(members)) {}
inline JsonValue JsonValue::null() {
    return JsonValue(nullptr);
}
inline JsonValue JsonValue::array() {
    return JsonValue(Array{});
}
inline JsonValue JsonValue::object() {
    return JsonValue(Object{});
}

}  // namespace vardex
