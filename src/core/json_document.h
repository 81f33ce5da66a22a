#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_value.h"

namespace vardex {

// One JSON value that is read and changed through member paths such as "period",
// "config[0].enable" or "[2]". A path that does not begin with the document's name ("da") is
// taken relative to the root: "period" stands for da.period, "[0]" for da[0], "" for da itself.
//
// Texts handed in as JSON ("asJson") are read as literals, never run: a JSON value, a script
// number (5000, 2500.7, 1e3, -5, 0x10), true, false, null or a quoted string. Where a value is
// evaluated (parse, getObject, setExpression), a string is read once more as such a literal, so
// the JSON text "5000" with its quotes becomes the number 5000; a text that is none of these
// gives null.
//
// No operation reports an error: a failing one gives the empty text, 0 or false. Copies of a
// document share its value (handles, not clones) until one of them parses a new text.
class JsonDocument {
public:
    // Results of typeOf.
    static constexpr std::int32_t kTypeNone = 0;  // null, undefined or missing
    static constexpr std::int32_t kTypeBoolean = 1;
    static constexpr std::int32_t kTypeNumber = 2;
    static constexpr std::int32_t kTypeObject = 4;
    static constexpr std::int32_t kTypeArray = 5;
    static constexpr std::int32_t kTypeString = 6;
    static constexpr std::int32_t kTypeUnknown = -1;  // the path could not be evaluated

    JsonDocument();

    // Starts over with a value of its own, an empty object, no longer shared with any copy.
    void startEngine();

    // Replaces the value by the one `text` evaluates to. False when that is null or undefined:
    // text that is not a literal, blank text, or a string whose content is not one.
    bool parse(std::string_view text);
    // The value becomes an empty object.
    bool clear();
    // The JSON text of the whole value; empty when the value is undefined.
    std::string toText() const;

    // Plain mode stores `value` as a string, exactly; its backslashes are written out by the JSON
    // texts unescaped, so a caller can put an already escaped text into a document. JSON mode:
    // when the path has a value, the literal's members are merged into it (an empty text counts
    // as {}); otherwise the path is set to the evaluated literal (empty text: undefined).
    bool setValue(std::string_view path, std::string_view value, bool asJson);
    bool setExpression(std::string_view path, std::string_view expression);

    // Rewrites `path` into its full form (see the class comment) unless it already names a value
    // as it stands; true when the full path names a value that is neither null nor undefined. A
    // path that begins with "da" but names nothing is prefixed once more: "da.x" becomes
    // "da.da.x".
    bool resolvePath(std::string& path) const;
    std::int32_t typeOf(std::string_view path) const;

    // Plain mode: the string at the path, with stored backslashes as they were; empty when the
    // value is not a string. JSON mode: the JSON text of the value.
    std::string getText(std::string_view path, bool asJson) const;
    // The member names of the object at the path; `names` is replaced. Returns their number.
    std::int32_t memberNames(std::vector<std::string>& names, std::string_view path) const;
    // The length of the array at the path; 0 for anything else.
    std::int32_t count(std::string_view path) const;
    // A new document holding the value at the path, evaluated once more: a string value is read
    // as a literal ("5000" gives 5000), a missing value gives an undefined root.
    JsonDocument getObject(std::string_view path) const;

    // Appends to the array at the path, which first becomes an empty array when it is none. Plain
    // mode: the value is read as a single-quoted literal as it stands (no escaping, so a quotation
    // mark or backslash in it fails or changes it). JSON mode: the value is read as a literal; an
    // empty text appends nothing.
    bool push(std::string_view value, std::string_view path, bool asJson);
    JsonDocument getElementObject(std::int32_t index, std::string_view path) const;
    std::string getElementText(std::int32_t index, std::string_view path, bool asJson) const;
    bool setElement(std::int32_t index, std::string_view path, std::string_view value, bool asJson);
    // Removes one element; a negative index counts from the end.
    bool removeElement(std::int32_t index, std::string_view path);
    bool removeMember(std::string_view path);
    bool setNumber(std::string_view path, double number);
    double getNumber(std::string_view path) const;
    std::string toJson(std::string_view path) const;

    const std::string& varName() const { return m_varName; }
    // The root value, for readers that walk the tree directly.
    const JsonValue& value() const { return m_engine->root; }

private:
    struct Engine {
        JsonValue root = JsonValue::object();
    };

    std::string fullPath(std::string_view path) const;
    std::string textAt(std::string_view fullPath, bool asJson) const;
    JsonDocument evaluatedCopy(std::string_view fullPath) const;
    JsonValue& root() { return m_engine->root; }
    const JsonValue& root() const { return m_engine->root; }

    std::string m_varName = "da";
    std::shared_ptr<Engine> m_engine;
};

}  // namespace vardex
