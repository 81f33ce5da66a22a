/*
 * Reads the extended JSON literals the configuration uses: strings in single or double quotes with
 * script escapes, bare identifier keys, signed and hexadecimal numbers, and Unicode spaces between
 * tokens. LiteralReader makes one recursive-descent pass, counting values against maxValues and
 * nesting against maxDepth; any failure makes readDocument give nullopt. evaluateDocumentText
 * reads the file text with raw line breaks allowed inside strings, and when the result is a string
 * it reads that string's content once more through evaluateStringOnceMore, where a failure gives
 * null.
 */
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

#include "core/json_text.h"

namespace vardex {
namespace {

// Encodes a code point as one to four UTF-8 bytes. For example, U+00E9 gives 0xC0 | (0xE9 >> 6) =
// 0xC3, then 0x80 | (0xE9 & 0x3F) = 0xA9. Surrogates are not filtered here; readUnicodeEscape
// handles them before calling this.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Gives -1 for any other byte; readHex fails on it, and the hex loop in readNumber stops at it.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Bytes from 0x80 up count as letters, so UTF-8 names pass without being decoded.
bool isIdentifierStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Length of the plain identifier (a script name such as period or x1) that starts at `pos`; 0
// when none does. Bytes of multi-byte characters count as letters.
std::size_t identifierLength(std::string_view text, std::size_t pos) {
    if (pos >= text.size() || !isIdentifierStart(text[pos])) {
        return 0;
    }
    std::size_t end = pos + 1;
    while (end < text.size() && (isIdentifierStart(text[end]) || isDigit(text[end]))) {
        ++end;
    }
    return end - pos;
}

// One pass over the text, recursive descent. Every failure simply returns false; the caller
// throws the partial value away.
class LiteralReader {
public:
    // Only a view of the text and a reference to the limits are kept, so both must outlive the
    // reader. In isBlankLiteral the temporary limits last until the end of the full expression.
    LiteralReader(std::string_view text, const JsonReadLimits& limits)
        : m_text(text), m_limits(limits) {}

    bool onlyBlanks() {
        skipBlanks();
        return atEnd();
    }

    std::optional<JsonValue> readDocument() {
        // The size limit is checked before any byte is looked at.
        if (m_text.size() > m_limits.maxInputBytes) {
            return std::nullopt;
        }
        skipBlanks();
        if (atEnd()) {
            // Blank text is not a failure. It gives a default-constructed value, which
            // JsonDocument::parse reports as false.
            return JsonValue();
        }
        JsonValue value;
        if (!readValue(value, 0)) {
            return std::nullopt;
        }
        skipBlanks();
        // Anything after the value fails the whole text; for example, "5000 x" gives nullopt.
        if (!atEnd()) {
            return std::nullopt;
        }
        return value;
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek(std::size_t ahead = 0) const {
        return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0';
    }
    bool startsWith(std::string_view what) const {
        return m_text.substr(m_pos, what.size()) == what;
    }

    // Length of the blank or line break at the current position, 0 when there is none: the ASCII
    // blanks and line breaks, and the Unicode spaces a script skips between tokens.
    std::size_t blankLength() const {
        const auto c = static_cast<unsigned char>(peek());
        // The space, plus tab, line feed, vertical tab, form feed and carriage return (0x09 to
        // 0x0D).
        if (c == ' ' || (c >= '\t' && c <= '\r')) {
            return 1;
        }
        if (c == 0xC2 && static_cast<unsigned char>(peek(1)) == 0xA0) {
            return 2;  // U+00A0
        }
        // None of the three-byte blanks below has a lead byte under 0xE1, and all three bytes must
        // be present.
        if (c < 0xE1 || m_pos + 3 > m_text.size()) {
            return 0;
        }
        const auto b1 = static_cast<unsigned char>(peek(1));
        const auto b2 = static_cast<unsigned char>(peek(2));
        const bool blank =
            (c == 0xE1 && b1 == 0x9A && b2 == 0x80) ||  // U+1680
            (c == 0xE2 && b1 == 0x80 && (b2 <= 0x8A || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) ||
            (c == 0xE2 && b1 == 0x81 && b2 == 0x9F) ||  // U+205F
            (c == 0xE3 && b1 == 0x80 && b2 == 0x80) ||  // U+3000
            (c == 0xEF && b1 == 0xBB && b2 == 0xBF);    // U+FEFF
        return blank ? 3 : 0;
    }

    void skipBlanks() {
        while (std::size_t n = blankLength()) {
            m_pos += n;
        }
    }

    // Counts every value, nested ones included, over the whole document. A wide but shallow input
    // therefore hits the limit as surely as a deep one.
    bool countValue() { return ++m_values <= m_limits.maxValues; }

    bool readValue(JsonValue& out, int depth) {
        if (!countValue()) {
            return false;
        }
        const char c = peek();
        switch (c) {
            case '{':
                return readObject(out, depth + 1);
            case '[':
                return readArray(out, depth + 1);
            case '"':
            case '\'': {
                std::string text;
                if (!readString(text)) {
                    return false;
                }
                out = JsonValue(std::move(text));
                return true;
            }
            default:
                break;
        }
        // Keywords are matched as prefixes only. In "trueX" the true is read, and the X then fails
        // at the separator or at the end of the document.
        if (startsWith("true")) {
            m_pos += 4;
            out = JsonValue(true);
            return true;
        }
        if (startsWith("false")) {
            m_pos += 5;
            out = JsonValue(false);
            return true;
        }
        if (startsWith("null")) {
            m_pos += 4;
            out = JsonValue::null();
            return true;
        }
        // Anything that is no container, string or keyword must be a number; otherwise the read
        // fails.
        double number = 0;
        if (!readNumber(number)) {
            return false;
        }
        out = JsonValue(number);
        return true;
    }

    bool readArray(JsonValue& out, int depth) {
        // Depth rises by one for each container entered, so the top-level object has depth 1.
        if (depth > m_limits.maxDepth) {
            return false;
        }
        ++m_pos;  // [
        JsonValue::Array elements;
        elements.reserve(4);
        skipBlanks();
        if (peek() == ']' && !atEnd()) {
            ++m_pos;
            out = JsonValue(std::move(elements));
            return true;
        }
        for (;;) {
            skipBlanks();
            // The element is built in place before it is read. After a comma another value must
            // follow, so "[1,]" fails because ']' is read as a number.
            elements.emplace_back();
            bool closed = false;
            if (!readValue(elements.back(), depth) || !readSeparator(']', closed)) {
                return false;
            }
            if (closed) {
                break;
            }
        }
        out = JsonValue(std::move(elements));
        return true;
    }

    // What follows an element or a member: a comma, or the closing bracket (`closed` set).
    bool readSeparator(char closing, bool& closed) {
        skipBlanks();
        if (atEnd()) {
            return false;
        }
        const char c = m_text[m_pos++];
        closed = c == closing;
        return closed || c == ',';
    }

    // A key is a quoted string or a bare identifier. A digit cannot start an identifier, so {1:2}
    // fails.
    bool readKey(std::string& key) {
        const char c = peek();
        if (c == '"' || c == '\'') {
            return readString(key);
        }
        const std::size_t length = identifierLength(m_text, m_pos);
        if (length == 0) {
            return false;
        }
        key.assign(m_text.substr(m_pos, length));
        m_pos += length;
        return true;
    }

    bool readObject(JsonValue& out, int depth) {
        if (depth > m_limits.maxDepth) {
            return false;
        }
        ++m_pos;  // {
        JsonValue::Object members;
        members.reserve(4);
        // A repeated name keeps its first place and takes the last value, as in a script. Small
        // objects are searched; large ones get an index so that no input makes this quadratic.
        constexpr std::size_t kIndexFrom = 16;
        std::unordered_map<std::string, std::size_t> index;
        skipBlanks();
        if (peek() == '}' && !atEnd()) {
            ++m_pos;
            out = JsonValue(std::move(members));
            return true;
        }
        for (;;) {
            skipBlanks();
            std::string key;
            if (!readKey(key)) {
                return false;
            }
            skipBlanks();
            if (peek() != ':' || atEnd()) {
                return false;
            }
            ++m_pos;
            skipBlanks();
            // found == members.size() means the key is new.
            std::size_t found = members.size();
            if (members.size() < kIndexFrom) {
                for (std::size_t i = 0; i < members.size(); ++i) {
                    if (members[i].name == key) {
                        found = i;
                        break;
                    }
                }
            } else {
                // The index is built once, when the object already holds kIndexFrom members. From
                // then on every key, new or repeated, goes through it alone.
                if (index.empty()) {
                    for (std::size_t i = 0; i < members.size(); ++i) {
                        index.emplace(members[i].name, i);
                    }
                }
                // emplace keeps the earlier position for a repeated key; a new key is recorded at
                // the position it is about to take.
                auto [it, inserted] = index.emplace(key, members.size());
                found = inserted ? members.size() : it->second;
            }
            if (found == members.size()) {
                // A new member starts empty, and a repeated one is overwritten where it first
                // stood. For example, {a:1,b:2,a:3} reads as a:3, b:2, in that order.
                members.push_back(JsonMember{std::move(key), JsonValue()});
            }
            // Read in place; nothing is added to `members` meanwhile, so the reference holds.
            bool closed = false;
            if (!readValue(members[found].value, depth) || !readSeparator('}', closed)) {
                return false;
            }
            if (closed) {
                break;
            }
        }
        out = JsonValue(std::move(members));
        return true;
    }

    // Needs exactly `digits` hex digits. The position moves only on success, so a failed attempt
    // leaves it unchanged.
    bool readHex(std::size_t digits, char32_t& value) {
        if (m_pos + digits > m_text.size()) {
            return false;
        }
        value = 0;
        for (std::size_t i = 0; i < digits; ++i) {
            const int d = hexDigit(m_text[m_pos + i]);
            if (d < 0) {
                return false;
            }
            value = value * 16 + static_cast<char32_t>(d);
        }
        m_pos += digits;
        return true;
    }

    // \uXXXX, with surrogate pairs joined. A lone low surrogate from DC80 to DCFF stands for the
    // byte 80 to FF that was not UTF-8 (the writer's way of keeping such bytes); any other lone
    // surrogate has no UTF-8 form and becomes U+FFFD.
    bool readUnicodeEscape(std::string& out) {
        char32_t unit = 0;
        if (!readHex(4, unit)) {
            return false;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF && peek() == '\\' && peek(1) == 'u') {
            const std::size_t save = m_pos;
            m_pos += 2;
            char32_t low = 0;
            if (readHex(4, low) && low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                return true;
            }
            // When the next escape is no low surrogate, the position is rewound so that escape is
            // read on its own later. The high surrogate then falls through to U+FFFD.
            m_pos = save;
        }
        if (unit >= 0xDC80 && unit <= 0xDCFF) {
            out.push_back(static_cast<char>(unit - 0xDC00));
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, unit);
        }
        return true;
    }

    bool readEscape(std::string& out) {
        if (atEnd()) {
            return false;
        }
        const char e = m_text[m_pos++];
        switch (e) {
            case 'b':
                out.push_back('\b');
                return true;
            case 't':
                out.push_back('\t');
                return true;
            case 'n':
                out.push_back('\n');
                return true;
            case 'v':
                out.push_back('\v');
                return true;
            case 'f':
                out.push_back('\f');
                return true;
            case 'r':
                out.push_back('\r');
                return true;
            case 'u':
                return readUnicodeEscape(out);
            // \x takes exactly two hex digits, and the value becomes a character. \xE9 gives the
            // two bytes C3 A9, never the raw byte E9.
            case 'x': {
                char32_t cp = 0;
                if (!readHex(2, cp)) {
                    return false;
                }
                appendUtf8(out, cp);
                return true;
            }
            // "\0" gives a zero byte, but "\01" fails.
            case '0':
                if (isDigit(peek())) {
                    return false;  // old octal escapes are not read
                }
                out.push_back('\0');
                return true;
            // A backslash before a line break adds nothing to the string.
            case '\n':
                return true;  // a line continuation
            case '\r':
                if (peek() == '\n') {
                    ++m_pos;
                }
                return true;
            default:
                break;
        }
        // \1 to \9 fail, like a \0 followed by a digit.
        if (isDigit(e)) {
            return false;
        }
        if (e == '\xE2' && peek() == '\x80' && (peek(1) == '\xA8' || peek(1) == '\xA9')) {
            m_pos += 2;  // a continuation over U+2028 or U+2029
            return true;
        }
        out.push_back(e);  // any other escaped character stands for itself
        return true;
    }

    // Whether any of the eight bytes at `bytes` ends a plain run of a string (see readString).
    static bool holdsStop(const char* bytes) {
        std::uint64_t block = 0;
        std::memcpy(&block, bytes, sizeof block);
        constexpr std::uint64_t kOnes = 0x0101010101010101ull;
        constexpr std::uint64_t kHighs = 0x8080808080808080ull;
        // A byte of block ^ (kOnes * c) is zero where block holds c; this finds any zero byte.
        const auto holds = [block](unsigned char c) {
            const std::uint64_t x = block ^ (kOnes * c);
            return (x - kOnes) & ~x & kHighs;
        };
        return (holds('"') | holds('\'') | holds('\\') | holds('\n') | holds('\r')) != 0;
    }

    bool readString(std::string& out) {
        // The opening quotation mark decides which mark closes the string.
        const char quote = m_text[m_pos++];
        // Bytes that end a plain run: either quotation mark, the backslash and the line breaks;
        // the other quotation mark is checked once the run stops at it.
        static constexpr auto kStops = [] {
            std::array<bool, 256> stops{};
            for (unsigned char c : {'"', '\'', '\\', '\n', '\r'}) {
                stops[c] = true;
            }
            return stops;
        }();
        for (;;) {
            const std::size_t begin = m_pos;
            for (;;) {
                // Eight bytes at a time while none of them is a stop, then byte by byte.
                while (m_pos + sizeof(std::uint64_t) <= m_text.size() &&
                       !holdsStop(m_text.data() + m_pos)) {
                    m_pos += sizeof(std::uint64_t);
                }
                while (m_pos < m_text.size() &&
                       !kStops[static_cast<unsigned char>(m_text[m_pos])]) {
                    ++m_pos;
                }
                // In "it's" the apostrophe stops the run, is passed over and the same run goes on,
                // so the plain bytes are appended in one piece.
                if (m_pos < m_text.size() && m_text[m_pos] != quote &&
                    (m_text[m_pos] == '"' || m_text[m_pos] == '\'')) {
                    ++m_pos;  // the other quotation mark is an ordinary character here
                    continue;
                }
                break;
            }
            out.append(m_text.substr(begin, m_pos - begin));
            // A string with no closing mark fails.
            if (atEnd()) {
                return false;
            }
            const char c = m_text[m_pos++];
            if (c == quote) {
                return true;
            }
            if (c == '\\') {
                if (!readEscape(out)) {
                    return false;
                }
            } else if (m_limits.lineBreaksInStrings) {
                out.push_back(c);
            } else {
                return false;
            }
        }
    }

    bool readNumber(double& out) {
        bool negative = false;
        // One sign is taken, and it also applies to hex, so "-0x10" gives -16. "--5" fails because
        // no digit follows the first sign.
        if (peek() == '+' || peek() == '-') {
            negative = peek() == '-';
            ++m_pos;
        }
        if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
            m_pos += 2;
            double value = 0;
            int digits = 0;
            // Hex digits are added up in a double, so a very long hex literal loses precision
            // instead of overflowing. "0x1F" gives 31, and "0x" alone fails.
            for (int d; !atEnd() && (d = hexDigit(m_text[m_pos])) >= 0; ++m_pos, ++digits) {
                value = value * 16 + d;
            }
            if (digits == 0) {
                return false;
            }
            out = negative ? -value : value;
            return true;
        }
        const std::size_t begin = m_pos;
        std::size_t intDigits = 0;
        std::size_t fracDigits = 0;
        while (isDigit(peek())) {
            ++m_pos;
            ++intDigits;
        }
        if (peek() == '.') {
            ++m_pos;
            while (isDigit(peek())) {
                ++m_pos;
                ++fracDigits;
            }
        }
        // At least one digit is needed before or after the point, so a lone "." fails.
        if (intDigits + fracDigits == 0) {
            return false;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++m_pos;
            if (peek() == '+' || peek() == '-') {
                ++m_pos;
            }
            // An exponent needs a digit, so "1e" and "1e+" fail.
            if (!isDigit(peek())) {
                return false;
            }
            while (isDigit(peek())) {
                ++m_pos;
            }
        }
        const std::string_view literal = m_text.substr(begin, m_pos - begin);
        double value = 0;
        const auto result = std::from_chars(literal.data(), literal.data() + literal.size(), value);
        // For example, "1e400" gives infinity and "1e-400" gives 0. The sign is applied
        // afterwards, so "-1e400" gives minus infinity. Any literal that from_chars does not take
        // whole fails.
        if (result.ec == std::errc::result_out_of_range) {
            // Too large or too small for a double: a script gives Infinity or 0.
            value = literalIsTiny(literal) ? 0.0 : std::numeric_limits<double>::infinity();
        } else if (result.ec != std::errc() || result.ptr != literal.data() + literal.size()) {
            return false;
        }
        out = negative ? -value : value;
        return true;
    }

    // Whether an out-of-range decimal literal is below the smallest double rather than above the
    // largest: the decimal exponent of its first significant digit decides.
    static bool literalIsTiny(std::string_view literal) {
        std::int64_t magnitude = 0;
        std::size_t i = 0;
        bool significant = false;
        for (; i < literal.size() && isDigit(literal[i]); ++i) {
            significant = significant || literal[i] != '0';
            if (significant) {
                ++magnitude;
            }
        }
        if (i < literal.size() && literal[i] == '.') {
            for (++i; i < literal.size() && isDigit(literal[i]); ++i) {
                if (!significant && literal[i] != '0') {
                    significant = true;
                } else if (!significant) {
                    --magnitude;
                }
            }
        }
        if (!significant) {
            // A literal whose digits are all zero counts as tiny.
            return true;
        }
        if (i < literal.size() && (literal[i] == 'e' || literal[i] == 'E')) {
            ++i;
            const bool negative = i < literal.size() && literal[i] == '-';
            if (i < literal.size() && (literal[i] == '+' || literal[i] == '-')) {
                ++i;
            }
            std::int64_t exponent = 0;
            for (; i < literal.size(); ++i) {
                // The exponent is capped at 1e9, so a long run of exponent digits cannot overflow
                // the 64-bit sum. The literal was already checked, so only digits remain here.
                exponent =
                    std::min<std::int64_t>(exponent * 10 + (literal[i] - '0'), 1'000'000'000);
            }
            magnitude += negative ? -exponent : exponent;
        }
        return magnitude <= 0;
    }

    std::string_view m_text;
    const JsonReadLimits& m_limits;
    std::size_t m_pos = 0;
    std::size_t m_values = 0;
};

}  // namespace

// True for empty text and for text made only of the blanks blankLength knows, the Unicode spaces
// and U+FEFF included.
bool isBlankLiteral(std::string_view text) {
    return LiteralReader(text, JsonReadLimits{}).onlyBlanks();
}

std::optional<JsonValue> readJsonLiteral(std::string_view text, const JsonReadLimits& limits) {
    return LiteralReader(text, limits).readDocument();
}

// A string such as "5000" becomes the number 5000, and "[{...}]" becomes an array. Content that is
// no literal gives null; blank content gives the default-constructed value.
JsonValue evaluateStringOnceMore(std::string_view content) {
    // The content is read as a script of its own, where a raw line break ends nothing.
    return readJsonLiteral(content).value_or(JsonValue::null());
}

JsonValue evaluateDocumentText(std::string_view text) {
    JsonReadLimits limits;
    // The file text may hold raw line breaks inside its strings; the default limits are used
    // everywhere else.
    limits.lineBreaksInStrings = true;
    std::optional<JsonValue> value = readJsonLiteral(text, limits);
    if (!value) {
        return JsonValue::null();
    }
    // Only a top-level string is read once more. Any other value is returned as read, and its
    // nested strings are read again only when JsonDocument takes them out.
    return value->isString() ? evaluateStringOnceMore(value->asString()) : std::move(*value);
}

}  // namespace vardex
