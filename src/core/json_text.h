#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_value.h"

// Reading and writing JSON text. The configuration file may be edited by hand and read on any
// machine, so the reader is bounded: no input can make it recurse without limit or build an
// unbounded tree, and text is never run as code. Texts are read as literals only.
namespace vardex {

struct JsonReadLimits {
    std::size_t maxInputBytes = std::size_t{16} << 20;
    int maxDepth = 256;  // nested arrays and objects
    std::size_t maxValues = std::size_t{1} << 20;
    // Line breaks inside a quoted string are taken as they are. Only whole documents allow them:
    // a document's text has its line breaks turned into escapes before it is read.
    bool lineBreaksInStrings = false;
};

// Reads `text` as one literal value: a JSON value, extended the way a script reads literals:
// strings in single or double quotes with the script's escapes (an unknown escape gives the
// character itself), numbers in every script form (5000, 2500.7, .5, 1e3, -5, +5, 0x10), object
// keys as quoted strings or plain identifiers; blanks and line breaks between tokens. A text of
// blanks only gives undefined. Anything else, and anything beyond the limits, gives nullopt.
std::optional<JsonValue> readJsonLiteral(std::string_view text, const JsonReadLimits& limits = {});

// Whether the text holds nothing but blanks and line breaks, the text that reads as undefined.
bool isBlankLiteral(std::string_view text);

// What a string value evaluates to when it is evaluated once more, as a script evaluates a string
// that an expression gave: its content read as a literal of its own ("5000" gives the number
// 5000, "'x'" the string x, "[1]" an array, blank text undefined), null when the content is no
// literal. The one rule behind every "evaluated once more" of the document and the configuration.
JsonValue evaluateStringOnceMore(std::string_view content);

// What a whole document's text evaluates to: its literal value, a string evaluated once more (see
// above). Line breaks inside strings count as characters there. Null when the text is no literal.
JsonValue evaluateDocumentText(std::string_view text);

// The JSON text of a value: compact, members in their order, undefined members left out and
// undefined elements written as null, non-finite numbers as null. A top-level undefined has no
// text (nullopt). Strings escape the quotation mark, the backslash, the control characters and
// the invisible format characters as \u with lower-case hex digits; bytes that are not UTF-8 are
// written as \udc80 to \udcff, which the reader turns back into those bytes, so every byte string
// survives a round trip.
std::optional<std::string> writeJson(const JsonValue& value);
void appendJsonString(std::string& out, std::string_view text);

// A number as a script writes it: shortest round-trip digits, exponent form below 1e-6 and from
// 1e21 on ("1e+21"), "NaN", "Infinity", "-Infinity".
std::string formatJsonNumber(double value);

}  // namespace vardex
