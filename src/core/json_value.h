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

// One value of the document model: the JSON types plus `undefined`, which the document needs for
// a missing root, for array holes and for members that are set to nothing. Objects keep their
// members in the order in which they were added, which is the order the writer uses.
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
    // A string whose backslashes are written out unescaped when `rawBackslashes` is set (see
    // JsonDocument::setValue in plain mode).
    explicit JsonValue(std::string text, bool rawBackslashes = false);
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
    const std::string& asString() const { return std::get<String>(m_value).text; }
    std::string& asString() { return std::get<String>(m_value).text; }
    bool hasRawBackslashes() const { return std::get<String>(m_value).rawBackslashes; }
    const Array& asArray() const { return std::get<Array>(m_value); }
    Array& asArray() { return std::get<Array>(m_value); }
    const Object& asObject() const { return std::get<Object>(m_value); }
    Object& asObject() { return std::get<Object>(m_value); }

    // The member of an object or the element of an array that `key` names (an array index is
    // the canonical decimal text of a number below 2^32 - 1); nullptr for anything else.
    const JsonValue* find(std::string_view key) const;
    JsonValue* find(std::string_view key);

    // Sets a member of an object: over the member of that name, which keeps its place, or
    // appended at the end. The value must be an object.
    JsonValue& setMember(std::string_view name, JsonValue value);
    // Removes a member of an object; false when there was none.
    bool eraseMember(std::string_view name);

    // Nesting depth: 0 for a scalar, 1 for an empty container, one more per level. Stops counting
    // once `limit` is exceeded, so the cost is bounded for deep values.
    int depth(int limit) const;

    friend bool operator==(const JsonValue&, const JsonValue&) = default;

private:
    struct Null {
        friend bool operator==(Null, Null) = default;
    };
    struct String {
        std::string text;
        bool rawBackslashes = false;
        friend bool operator==(const String&, const String&) = default;
    };

    std::variant<std::monostate, Null, bool, double, String, Array, Object> m_value;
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
inline JsonValue::JsonValue(std::string text, bool rawBackslashes)
    : m_value(String{std::move(text), rawBackslashes}) {}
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

// Whether `key` is an array index as a script sees it, and which one.
bool arrayIndexOf(std::string_view key, std::size_t& index);

}  // namespace vardex
