/*
 * Turns a value tree into compact JSON text, and numbers into the text a script would write for
 * them. writeJson refuses a top-level undefined, then appendValue walks the tree recursively. It
 * sends strings and member names to appendJsonString and finite numbers to formatJsonNumber.
 * appendJsonString copies plain ASCII runs as they are, escapes the rest, and decodes other bytes
 * with decodeUtf8Char. formatJsonNumber takes the shortest digits from std::to_chars and places
 * the decimal point itself.
 */
#include <charconv>
#include <cmath>
#include <string>

#include "core/json_text.h"
#include "core/text_encoding.h"

namespace vardex {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendUnicodeEscape(std::string& out, unsigned unit) {
    const char escape[6] = {'\\',
                            'u',
                            kHex[(unit >> 12) & 0xF],
                            kHex[(unit >> 8) & 0xF],
                            kHex[(unit >> 4) & 0xF],
                            kHex[unit & 0xF]};
    out.append(escape, sizeof escape);
}

// Characters a reader could not see or that some tools take for line ends: written as escapes.
bool isEscapedCharacter(char32_t cp) {
    return (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || (cp >= 0x600 && cp <= 0x604) ||
           cp == 0x70F || cp == 0x17B4 || cp == 0x17B5 || (cp >= 0x200C && cp <= 0x200F) ||
           (cp >= 0x2028 && cp <= 0x202F) || (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF ||
           (cp >= 0xFFF0 && cp <= 0xFFFF);
}

void appendValue(std::string& out, const JsonValue& value) {
    switch (value.type()) {
        // Undefined reaches this case only as an array element or a nested value; object members
        // that are undefined are skipped before this call, and writeJson refuses one at the top.
        case JsonValue::Type::Undefined:
        case JsonValue::Type::Null:
            out.append("null");
            return;
        case JsonValue::Type::Boolean:
            out.append(value.asBoolean() ? "true" : "false");
            return;
        case JsonValue::Type::Number:
            // Non-finite numbers are written as null, since formatJsonNumber would give NaN or
            // Infinity, which JSON has no token for.
            out.append(std::isfinite(value.asNumber()) ? formatJsonNumber(value.asNumber())
                                                       : "null");
            return;
        case JsonValue::Type::String:
            appendJsonString(out, value.asString());
            return;
        case JsonValue::Type::Array: {
            out.push_back('[');
            bool first = true;
            for (const JsonValue& element : value.asArray()) {
                if (!first) {
                    out.push_back(',');
                }
                first = false;
                appendValue(out, element);
            }
            out.push_back(']');
            return;
        }
        case JsonValue::Type::Object: {
            out.push_back('{');
            bool first = true;
            for (const JsonMember& member : value.asObject()) {
                // The skip comes before the comma logic, so no stray comma is left: members a
                // undefined and b 1 give {"b":1}.
                if (member.value.isUndefined()) {
                    continue;
                }
                if (!first) {
                    out.push_back(',');
                }
                first = false;
                appendJsonString(out, member.name);
                out.push_back(':');
                appendValue(out, member.value);
            }
            out.push_back('}');
            return;
        }
    }
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
    out.push_back('"');
    std::size_t i = 0;
    while (i < text.size()) {
        // Copy the run of characters that need nothing.
        const std::size_t begin = i;
        while (i < text.size()) {
            const auto c = static_cast<unsigned char>(text[i]);
            // The run stops at control characters, at DEL and every byte above it, at the
            // quotation mark and at the backslash.
            if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
                break;
            }
            ++i;
        }
        out.append(text.substr(begin, i - begin));
        if (i == text.size()) {
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '"':
                    out.append("\\\"");
                    break;
                case '\\':
                    out.append("\\\\");
                    break;
                case '\b':
                    out.append("\\b");
                    break;
                case '\t':
                    out.append("\\t");
                    break;
                case '\n':
                    out.append("\\n");
                    break;
                case '\f':
                    out.append("\\f");
                    break;
                case '\r':
                    out.append("\\r");
                    break;
                default:
                    appendUnicodeEscape(out, c);
                    break;
            }
            ++i;
            continue;
        }
        char32_t cp = 0;
        // A length of 0 means the bytes at i do not start a valid UTF-8 sequence.
        const std::size_t length = decodeUtf8Char(text, i, cp);
        if (length == 0) {
            appendUnicodeEscape(out, 0xDC00 + c);
            ++i;
        } else if (isEscapedCharacter(cp)) {
            appendUnicodeEscape(out, static_cast<unsigned>(cp));
            i += length;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    out.push_back('"');
}

std::optional<std::string> writeJson(const JsonValue& value) {
    if (value.isUndefined()) {
        return std::nullopt;
    }
    std::string out;
    appendValue(out, value);
    return out;
}

std::string formatJsonNumber(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    // Negative zero compares equal to 0 as well, so it is written without a sign.
    if (value == 0) {
        return "0";  // negative zero too
    }
    std::string out;
    // The sign is removed so that the digits taken from the scientific text start at its first
    // character.
    if (value < 0) {
        out.push_back('-');
        value = -value;
    }
    // The shortest digits that read back as the same double, as d.ddde±x.
    char buf[64];
    // Scientific format with no precision gives the shortest round-trip digits; 2500.7 gives
    // 2.5007e+03.
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<std::size_t>(result.ptr - buf));
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos)) {
        if (c != '.') {
            digits.push_back(c);
        }
    }
    int exponent = 0;
    // The plus sign is skipped before parsing, because std::from_chars takes a leading minus but
    // not a plus.
    std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                    exponent);
    // For 2500.7: digits 25007, so k is 5; exponent 3, so n is 4, giving 2500.7. For 5000, k is 1
    // and n is 4, giving 5000. For 0.5, n is 0, giving 0.5. For 1e21, n is 22, giving 1e+21.
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;  // the decimal point stands after n digits
    if (k <= n && n <= 21) {
        out.append(digits).append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out.append(digits, 0, static_cast<std::size_t>(n)).append(".").append(digits, n);
    } else if (-6 < n && n <= 0) {
        out.append("0.").append(static_cast<std::size_t>(-n), '0').append(digits);
    } else {
        out.push_back(digits[0]);
        if (k > 1) {
            out.append(".").append(digits, 1);
        }
        out.append(n - 1 >= 0 ? "e+" : "e-").append(std::to_string(std::abs(n - 1)));
    }
    return out;
}

}  // namespace vardex
