#include "core/json_document.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "core/json_text.h"

namespace vardex {
namespace {

// Deeper values are refused by every operation that would build them, so that writing,
// copying and destroying a document never recurse without bound.
constexpr int kMaxDepth = 256;
// An element set far beyond the end of an array would need that many holes.
constexpr std::size_t kMaxArrayLength = std::size_t{1} << 20;

const JsonValue kUndefined;

// Splits a full path ("da.config[0]['x y']") into its member keys after the leading name. False
// for anything that is not such a path, and when the leading name is not the document's own
// (an unknown variable).
bool splitPath(std::string_view path, std::string_view varName, std::vector<std::string>& keys) {
    std::size_t pos = 0;
    auto readIdentifier = [&](std::string& out) {
        const std::size_t length = identifierLength(path, pos);
        out.assign(path.substr(pos, length));
        pos += length;
        return length > 0;
    };
    std::string name;
    if (!readIdentifier(name) || name != varName) {
        return false;
    }
    keys.clear();
    while (pos < path.size()) {
        std::string key;
        if (path[pos] == '.') {
            ++pos;
            if (!readIdentifier(key)) {
                return false;
            }
        } else if (path[pos] == '[') {
            ++pos;
            const std::size_t begin = pos;
            if (pos < path.size() && (path[pos] == '"' || path[pos] == '\'')) {
                const char quote = path[pos++];
                while (pos < path.size() && path[pos] != quote) {
                    pos += path[pos] == '\\' ? 2 : 1;
                }
                if (pos >= path.size()) {
                    return false;
                }
                ++pos;
                const auto literal = readJsonLiteral(path.substr(begin, pos - begin));
                if (!literal || !literal->isString()) {
                    return false;
                }
                key = literal->asString();
            } else {
                // An integer; the key is its canonical decimal text, as a script makes it.
                const bool negative = pos < path.size() && path[pos] == '-';
                const std::size_t digits = pos + (negative ? 1 : 0);
                std::int64_t number = 0;
                const auto result =
                    std::from_chars(path.data() + digits, path.data() + path.size(), number);
                if (result.ec != std::errc() || number < 0) {
                    return false;
                }
                pos = static_cast<std::size_t>(result.ptr - path.data());
                key = std::to_string(negative ? -number : number);
            }
            if (pos >= path.size() || path[pos] != ']') {
                return false;
            }
            ++pos;
        } else {
            return false;
        }
        keys.push_back(std::move(key));
        if (static_cast<int>(keys.size()) > kMaxDepth) {
            return false;
        }
    }
    return true;
}

// The value that keys[0, end) name, as a script reads it: a member of an object, an element of
// an array, undefined for a name that is not there or for any name of a string, number or
// boolean. Reading a name of null or undefined is an error (nullptr). An undefined result is the
// shared kUndefined, which callers only read: every writer checks for null or undefined first.
JsonValue* walk(JsonValue& root, const std::vector<std::string>& keys, std::size_t end) {
    JsonValue* current = &root;
    for (std::size_t i = 0; i < end; ++i) {
        if (current->isNullish()) {
            return nullptr;
        }
        JsonValue* next = current->find(keys[i]);
        current = next ? next : const_cast<JsonValue*>(&kUndefined);
    }
    return current;
}

// A path's value, or nullptr when the path cannot be evaluated.
const JsonValue* lookup(const JsonValue& root, std::string_view fullPath,
                        std::string_view varName) {
    std::vector<std::string> keys;
    if (!splitPath(fullPath, varName, keys)) {
        return nullptr;
    }
    return walk(const_cast<JsonValue&>(root), keys, keys.size());
}

// Sets the value that a path names. Fails when the path is invalid, when its parent is null or
// undefined, or when the result would be too deep or need too many array holes; setting a name
// of a string, number or boolean, or a non-index name of an array, changes nothing.
bool assign(JsonValue& root, std::string_view fullPath, std::string_view varName, JsonValue value) {
    std::vector<std::string> keys;
    if (!splitPath(fullPath, varName, keys)) {
        return false;
    }
    if (static_cast<int>(keys.size()) + value.depth(kMaxDepth) > kMaxDepth) {
        return false;
    }
    if (keys.empty()) {
        root = std::move(value);
        return true;
    }
    JsonValue* parent = walk(root, keys, keys.size() - 1);
    if (parent == nullptr || parent->isNullish()) {
        return false;
    }
    const std::string& key = keys.back();
    if (parent->isObject()) {
        parent->setMember(key, std::move(value));
    } else if (parent->isArray()) {
        std::size_t index = 0;
        if (!arrayIndexOf(key, index)) {
            return true;
        }
        auto& elements = parent->asArray();
        if (index >= elements.size()) {
            if (index >= kMaxArrayLength) {
                return false;
            }
            elements.resize(index + 1);
        }
        elements[index] = std::move(value);
    }
    return true;
}

// Merges `source` into `target` in place the way the document's JSON-mode setValue does: an
// array gets the elements of an array source appended; an object takes over the source's
// members, merging into members that are objects or arrays. A member that is a number, or a
// merge into null, fails, leaving the members merged before it changed.
bool merge(JsonValue& target, const JsonValue& source) {
    if (target.isArray()) {
        if (source.isArray()) {
            auto& elements = target.asArray();
            elements.insert(elements.end(), source.asArray().begin(), source.asArray().end());
        }
        return true;
    }
    if (target.isNull()) {
        return false;
    }
    if (!target.isObject()) {
        return true;
    }
    auto mergeMember = [&](const std::string& name, const JsonValue& value) {
        JsonValue* member = target.find(name);
        if (member == nullptr || member->isUndefined() || member->isString() ||
            member->isBoolean()) {
            target.setMember(name, value);
            return true;
        }
        if (member->isNumber()) {
            return false;
        }
        return merge(*member, value);
    };
    if (source.isObject()) {
        for (const JsonMember& m : source.asObject()) {
            if (!mergeMember(m.name, m.value)) {
                return false;
            }
        }
    } else if (source.isArray()) {
        const auto& elements = source.asArray();
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (!mergeMember(std::to_string(i), elements[i])) {
                return false;
            }
        }
    }
    return true;
}

// The value as a single-quoted script string, taken as it stands (no escaping).
std::string singleQuoted(std::string_view value) {
    std::string quoted;
    quoted.reserve(value.size() + 2);
    quoted.push_back('\'');
    quoted.append(value);
    quoted.push_back('\'');
    return quoted;
}

std::string elementPath(std::string_view fullPath, std::int32_t index) {
    std::string path(fullPath);
    path.append("[").append(std::to_string(index)).append("]");
    return path;
}

}  // namespace

JsonDocument::JsonDocument() {
    startEngine();
}

void JsonDocument::startEngine() {
    m_engine = std::make_shared<Engine>();
}

bool JsonDocument::parse(std::string_view text) {
    startEngine();
    root() = evaluateDocumentText(text);
    return !root().isNullish();
}

bool JsonDocument::clear() {
    root() = JsonValue::object();
    return true;
}

std::string JsonDocument::toText() const {
    return writeJson(root()).value_or(std::string());
}

bool JsonDocument::resolvePath(std::string& path) const {
    auto present = [&](std::string_view full) {
        const JsonValue* value = lookup(root(), full, m_varName);
        return value != nullptr && !value->isNullish();
    };
    if (path.starts_with(m_varName) && present(path)) {
        return true;
    }
    if (path.empty()) {
        path = m_varName;
    } else if (path.front() == '[') {
        path.insert(0, m_varName);
    } else {
        path.insert(0, m_varName + ".");
    }
    return present(path);
}

std::string JsonDocument::fullPath(std::string_view path) const {
    std::string full(path);
    resolvePath(full);
    return full;
}

bool JsonDocument::setValue(std::string_view path, std::string_view value, bool asJson) {
    std::string full(path);
    const bool exists = resolvePath(full);
    if (!asJson) {
        const bool raw = value.find('\\') != std::string_view::npos;
        return assign(root(), full, m_varName, JsonValue(std::string(value), raw));
    }
    if (!exists) {
        std::optional<JsonValue> evaluated = evaluateLiteral(value);
        return evaluated && assign(root(), full, m_varName, std::move(*evaluated));
    }
    const std::optional<JsonValue> source = readJsonLiteral(isBlankLiteral(value) ? "{}" : value);
    if (!source) {
        return false;
    }
    std::vector<std::string> keys;
    splitPath(full, m_varName, keys);
    if (static_cast<int>(keys.size()) + source->depth(kMaxDepth) > kMaxDepth) {
        return false;
    }
    JsonValue* target = walk(root(), keys, keys.size());
    return target != nullptr && merge(*target, *source);
}

bool JsonDocument::setExpression(std::string_view path, std::string_view expression) {
    const std::string full = fullPath(path);
    std::optional<JsonValue> value = evaluateLiteral(expression);
    return value && assign(root(), full, m_varName, std::move(*value));
}

std::int32_t JsonDocument::typeOf(std::string_view path) const {
    const JsonValue* value = lookup(root(), fullPath(path), m_varName);
    if (value == nullptr) {
        return kTypeUnknown;
    }
    switch (value->type()) {
        case JsonValue::Type::Undefined:
        case JsonValue::Type::Null:
            return kTypeNone;
        case JsonValue::Type::Boolean:
            return kTypeBoolean;
        case JsonValue::Type::Number:
            return kTypeNumber;
        case JsonValue::Type::String:
            return kTypeString;
        case JsonValue::Type::Array:
            return kTypeArray;
        case JsonValue::Type::Object:
            return kTypeObject;
    }
    return kTypeUnknown;
}

std::string JsonDocument::textAt(std::string_view full, bool asJson) const {
    const JsonValue* value = lookup(root(), full, m_varName);
    if (value == nullptr) {
        return std::string();
    }
    if (asJson) {
        return writeJson(*value).value_or(std::string());
    }
    return value->isString() ? value->asString() : std::string();
}

std::string JsonDocument::getText(std::string_view path, bool asJson) const {
    return textAt(fullPath(path), asJson);
}

std::string JsonDocument::toJson(std::string_view path) const {
    return getText(path, true);
}

std::int32_t JsonDocument::memberNames(std::vector<std::string>& names,
                                       std::string_view path) const {
    names.clear();
    const JsonValue* value = lookup(root(), fullPath(path), m_varName);
    if (value != nullptr && value->isObject()) {
        for (const JsonMember& m : value->asObject()) {
            names.push_back(m.name);
        }
    }
    return static_cast<std::int32_t>(names.size());
}

std::int32_t JsonDocument::count(std::string_view path) const {
    const JsonValue* value = lookup(root(), fullPath(path), m_varName);
    if (value == nullptr || !value->isArray()) {
        return 0;
    }
    return static_cast<std::int32_t>(value->asArray().size());
}

JsonDocument JsonDocument::evaluatedCopy(std::string_view full) const {
    // Through the JSON text, as a reader of the written value would see it: a string is read
    // once more as a literal, and backslashes stored raw act as escapes there.
    JsonDocument result;
    result.parse(textAt(full, true));
    return result;
}

JsonDocument JsonDocument::getObject(std::string_view path) const {
    return evaluatedCopy(fullPath(path));
}

JsonDocument JsonDocument::getElementObject(std::int32_t index, std::string_view path) const {
    return evaluatedCopy(elementPath(fullPath(path), index));
}

std::string JsonDocument::getElementText(std::int32_t index, std::string_view path,
                                         bool asJson) const {
    return textAt(elementPath(fullPath(path), index), asJson);
}

bool JsonDocument::push(std::string_view value, std::string_view path, bool asJson) {
    const std::string full = fullPath(path);
    // The value is read before anything changes: a value that is no literal changes nothing.
    std::optional<JsonValue> element;
    if (!asJson) {
        element = readJsonLiteral(singleQuoted(value));
        if (!element) {
            return false;
        }
    } else if (!isBlankLiteral(value)) {
        element = readJsonLiteral(value);
        if (!element) {
            return false;
        }
    }
    const JsonValue* current = lookup(root(), full, m_varName);
    if (current == nullptr) {
        return false;
    }
    if (!current->isArray() && !assign(root(), full, m_varName, JsonValue::array())) {
        return false;
    }
    std::vector<std::string> keys;
    splitPath(full, m_varName, keys);
    JsonValue* target = walk(root(), keys, keys.size());
    if (target == nullptr || !target->isArray()) {
        return false;
    }
    if (element) {
        if (static_cast<int>(keys.size()) + 1 + element->depth(kMaxDepth) > kMaxDepth) {
            return false;
        }
        target->asArray().push_back(std::move(*element));
    }
    return true;
}

bool JsonDocument::setElement(std::int32_t index, std::string_view path, std::string_view value,
                              bool asJson) {
    const std::string full = elementPath(fullPath(path), index);
    std::optional<JsonValue> element;
    if (asJson) {
        if (isBlankLiteral(value)) {
            return false;
        }
        element = readJsonLiteral(value);
    } else {
        element = readJsonLiteral(singleQuoted(value));
    }
    return element && assign(root(), full, m_varName, std::move(*element));
}

bool JsonDocument::removeElement(std::int32_t index, std::string_view path) {
    std::vector<std::string> keys;
    if (!splitPath(fullPath(path), m_varName, keys)) {
        return false;
    }
    JsonValue* target = walk(root(), keys, keys.size());
    if (target == nullptr || !target->isArray()) {
        return false;
    }
    auto& elements = target->asArray();
    const auto size = static_cast<std::int64_t>(elements.size());
    const std::int64_t start =
        index < 0 ? std::max<std::int64_t>(size + index, 0) : std::min<std::int64_t>(index, size);
    if (start < size) {
        elements.erase(elements.begin() + start);
    }
    return true;
}

bool JsonDocument::removeMember(std::string_view path) {
    std::vector<std::string> keys;
    if (!splitPath(fullPath(path), m_varName, keys) || keys.empty()) {
        return false;  // the root itself cannot be deleted
    }
    JsonValue* parent = walk(root(), keys, keys.size() - 1);
    if (parent == nullptr || parent->isNullish()) {
        return false;
    }
    if (parent->isObject()) {
        parent->eraseMember(keys.back());
    } else if (JsonValue* element = parent->isArray() ? parent->find(keys.back()) : nullptr) {
        *element = JsonValue();  // deleting an element leaves a hole
    }
    return true;
}

bool JsonDocument::setNumber(std::string_view path, double number) {
    return assign(root(), fullPath(path), m_varName, JsonValue(number));
}

double JsonDocument::getNumber(std::string_view path) const {
    const JsonValue* value = lookup(root(), fullPath(path), m_varName);
    if (value == nullptr) {
        return 0;
    }
    if (value->isNumber()) {
        return value->asNumber();
    }
    if (value->isBoolean()) {
        return value->asBoolean() ? 1 : 0;
    }
    if (value->isString()) {
        const auto number = readJsonLiteral(value->asString());
        return number && number->isNumber() ? number->asNumber() : 0;
    }
    return 0;
}

}  // namespace vardex
