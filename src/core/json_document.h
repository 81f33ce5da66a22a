#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/json_value.h"

namespace vardex {

// One JSON value, read the way the configuration file is read: every value that is taken out of
// a document as a document of its own is evaluated once more, so that a string holding a literal
// counts as that literal ("5000" with its quotes as the number 5000, "true" as true, "[{...}]" as
// an array). Texts are read as literals, never run.
//
// No operation reports an error: a failing one gives the empty text, 0 or an undefined value.
// Documents are read-only; the ones taken out of another share its tree (a large file is not
// copied for each task) and stay valid when the other goes or parses anew.
class JsonDocument {
public:
    // An empty object.
    JsonDocument();

    // Replaces the value by the one `text` evaluates to: a JSON value (object, array, string,
    // number, true, false, null) in the extended forms readJsonLiteral takes, where a string is
    // evaluated once more. Line breaks inside strings count as characters. False when the value
    // is null or undefined: text that is not a literal, blank text, or a string whose content is
    // none.
    bool parse(std::string_view text);
    // The JSON text of the value (see writeJson); empty when it is undefined.
    std::string toText() const;

    // A document holding the member `name` of this object (empty name: the value itself),
    // evaluated once more; undefined when there is no such member. The same as parsing the
    // member's JSON text.
    JsonDocument getObject(std::string_view name) const;
    // The same for element `index` of this array.
    JsonDocument getElementObject(std::size_t index) const;

    // The length of this array; 0 for any other value.
    std::int32_t count() const;
    // The string member `name` of this object (empty name: the value itself) exactly as stored,
    // not evaluated; empty for a missing member or a member of another type (a number, true, ...).
    std::string getText(std::string_view name) const;

    const JsonValue& value() const { return *m_root; }

private:
    explicit JsonDocument(std::shared_ptr<const JsonValue> root) : m_root(std::move(root)) {}
    JsonDocument evaluated(const JsonValue* value) const;

    std::shared_ptr<const JsonValue> m_root;
};

}  // namespace vardex
