/*
 * Tests the JSON text layer. Output goes through writeJson and formatJsonNumber, input through
 * readJsonLiteral with its JsonReadLimits, and evaluateDocumentText and evaluateStringOnceMore
 * read a string's content as a further literal. The reader takes a script-like literal syntax that
 * is wider than strict JSON, yet rejects anything that is not exactly one literal. Most cases
 * write a value and read it back, so each escape the writer makes is checked against the reader,
 * including byte strings that are not UTF-8. The limits on depth, size and value count keep very
 * large or deep input from using up the stack or time.
 */
#include "core/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vardex {
namespace {

// An undefined value has no JSON text, so writeJson gives nothing and the result reads
// <undefined>.
std::string written(const JsonValue& value) {
    return writeJson(value).value_or("<undefined>");
}

// What a literal reads as, in written form; "<invalid>" when it is no literal.
std::string readBack(std::string_view text) {
    const auto value = readJsonLiteral(text);
    // A literal that reads but yields an undefined value, as empty input does, gives <undefined>
    // rather than <invalid>.
    return value ? written(*value) : "<invalid>";
}

struct EscapeCase {
    const char* text;
    const char* json;
};

class StringEscapeTest : public ::testing::TestWithParam<EscapeCase> {};

// Each text must be written as exactly the JSON given and read back to the same bytes, so an
// escape the reader cannot undo fails here.
TEST_P(StringEscapeTest, WritesExactlyAndReadsBack) {
    const std::string text = GetParam().text;
    const std::string json = written(JsonValue(text));
    EXPECT_EQ(json, GetParam().json);
    const auto back = readJsonLiteral(json);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->asString(), text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringEscapeTest,
    ::testing::Values(
        EscapeCase{"plain", "\"plain\""}, EscapeCase{"a\"b", "\"a\\\"b\""},
        EscapeCase{"C:\\A\\", "\"C:\\\\A\\\\\""}, EscapeCase{"it's/ok", "\"it's/ok\""},
        EscapeCase{"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
        EscapeCase{"\x01\x0b\x1f", "\"\\u0001\\u000b\\u001f\""}, EscapeCase{"\x7f", "\"\\u007f\""},
        // U+0080, U+009F, U+00AD are escaped; U+00A0 and U+00AE are not.
        EscapeCase{"\xC2\x80\xC2\x9F\xC2\xAD", "\"\\u0080\\u009f\\u00ad\""},
        EscapeCase{"\xC2\xA0\xC2\xAE", "\"\xC2\xA0\xC2\xAE\""},
        // U+0600, U+0604, U+070F, U+17B4, U+17B5; U+0605 is not escaped.
        EscapeCase{"\xD8\x80\xD8\x84\xDC\x8F\xE1\x9E\xB4\xE1\x9E\xB5\xD8\x85",
                   "\"\\u0600\\u0604\\u070f\\u17b4\\u17b5\xD8\x85\""},
        // U+200C..U+200F, U+2028..U+202F, U+2060..U+206F; U+200B and U+2030 are not escaped.
        EscapeCase{"\xE2\x80\x8C\xE2\x80\x8F\xE2\x80\xA8\xE2\x80\xAF\xE2\x81\xA0\xE2\x81\xAF",
                   "\"\\u200c\\u200f\\u2028\\u202f\\u2060\\u206f\""},
        EscapeCase{"\xE2\x80\x8B\xE2\x80\xB0", "\"\xE2\x80\x8B\xE2\x80\xB0\""},
        // U+FEFF and U+FFF0..U+FFFF; U+FFEF is not escaped.
        EscapeCase{"\xEF\xBB\xBF\xEF\xBF\xB0\xEF\xBF\xBD\xEF\xBF\xBF",
                   "\"\\ufeff\\ufff0\\ufffd\\uffff\""},
        EscapeCase{"\xEF\xBF\xAF", "\"\xEF\xBF\xAF\""},
        // CJK, the symbol U+2400 and a character beyond the BMP are written as they are.
        EscapeCase{"\xE6\xB8\xB8\xE6\x88\x8F\xE2\x90\x80\xF0\x9F\x8E\xAE",
                   "\"\xE6\xB8\xB8\xE6\x88\x8F\xE2\x90\x80\xF0\x9F\x8E\xAE\""},
        // Bytes that are not UTF-8 (GBK, a cut-off character, a surrogate, an overlong form).
        EscapeCase{"\xD3\xCE", "\"\\udcd3\\udcce\""},
        EscapeCase{"a\xE6\xB8", "\"a\\udce6\\udcb8\""},
        EscapeCase{"\xED\xA0\x80", "\"\\udced\\udca0\\udc80\""},
        EscapeCase{"\xC0\xAF", "\"\\udcc0\\udcaf\""}));

TEST(JsonWriterTest, NulSurvivesTheRoundTrip) {
    EXPECT_EQ(written(JsonValue(std::string("a\0b", 3))), "\"a\\u0000b\"");
    EXPECT_EQ(readJsonLiteral("\"a\\u0000b\"")->asString(), std::string("a\0b", 3));
}

TEST(JsonWriterTest, ContainersKeepOrderAndDropUndefinedMembers) {
    // Members keep their given order rather than being sorted. An infinite number is written as
    // null and an undefined member is dropped, but an undefined array element becomes null, so the
    // later elements keep their positions.
    const JsonValue object(JsonValue::Object{
        {"b", JsonValue(std::numeric_limits<double>::infinity())},
        {"a", JsonValue()},
        {"c", JsonValue(JsonValue::Array{JsonValue(), JsonValue::null(), JsonValue(true)})}});
    EXPECT_EQ(written(object), "{\"b\":null,\"c\":[null,null,true]}");
    EXPECT_EQ(written(JsonValue::object()), "{}");
    EXPECT_EQ(written(JsonValue::array()), "[]");
    // An undefined top-level value is the one case with no text at all.
    EXPECT_FALSE(writeJson(JsonValue()).has_value());
}

struct NumberCase {
    double value;
    const char* text;
};

class NumberFormatTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberFormatTest, WritesAsAScriptDoes) {
    // The cases show no trailing .0, negative zero as 0, plain digits up to 1e20 with an exponent
    // from 1e21 on, plain decimals down to 0.000001 with an exponent below it, and NaN and
    // Infinity spelled out.
    EXPECT_EQ(formatJsonNumber(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberFormatTest,
    ::testing::Values(NumberCase{0.0, "0"}, NumberCase{-0.0, "0"}, NumberCase{5000, "5000"},
                      NumberCase{-5, "-5"}, NumberCase{2500.7, "2500.7"}, NumberCase{0.1, "0.1"},
                      NumberCase{1e20, "100000000000000000000"}, NumberCase{1e21, "1e+21"},
                      NumberCase{1.5e300, "1.5e+300"}, NumberCase{0.000001, "0.000001"},
                      NumberCase{1e-7, "1e-7"}, NumberCase{-1.25e-9, "-1.25e-9"},
                      NumberCase{5e-324, "5e-324"}, NumberCase{123.456, "123.456"},
                      NumberCase{std::nan(""), "NaN"},
                      NumberCase{-std::numeric_limits<double>::infinity(), "-Infinity"}));

struct LiteralCase {
    const char* text;
    const char* json;  // the value read, written back; "<invalid>" when it is no literal
};

class LiteralReadTest : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(LiteralReadTest, ReadsLiteralsOnly) {
    EXPECT_EQ(readBack(GetParam().text), GetParam().json);
}

// Beyond strict JSON, the reader takes surrounding whitespace, a leading plus, hex, a bare leading
// or trailing dot, leading zeros, single quotes, unquoted names and escapes such as \x, \v and \0.
// Exponents out of range give null or 0, a repeated name keeps its last value, a lone high
// surrogate becomes U+FFFD, and an unknown escape drops its backslash. Trailing text, stray
// commas, raw line breaks in strings, upper-case keywords and identifiers are rejected.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiteralReadTest,
    ::testing::Values(
        LiteralCase{"5000", "5000"}, LiteralCase{" 2500.7 ", "2500.7"}, LiteralCase{"1e3", "1000"},
        LiteralCase{"-5", "-5"}, LiteralCase{"+5", "5"}, LiteralCase{"0x10", "16"},
        LiteralCase{"-0X1f", "-31"}, LiteralCase{".5", "0.5"}, LiteralCase{"5.", "5"},
        LiteralCase{"1e999", "null"}, LiteralCase{"1e-999", "0"}, LiteralCase{"0100", "100"},
        LiteralCase{"true", "true"}, LiteralCase{"null", "null"},
        LiteralCase{"'a\"b'", "\"a\\\"b\""}, LiteralCase{"\"C:\\Program\"", "\"C:Program\""},
        LiteralCase{"'\\x41\\u4e2d\\v\\0'", "\"A\xE4\xB8\xAD\\u000b\\u0000\""},
        LiteralCase{"\"\\ud83c\\udfae\"", "\"\xF0\x9F\x8E\xAE\""},
        LiteralCase{"\"\\ud83c\"", "\"\\ufffd\""}, LiteralCase{"\"a\\\nb\"", "\"ab\""},
        LiteralCase{"{period:'5000', \"x\" : [1 ,{}]}", "{\"period\":\"5000\",\"x\":[1,{}]}"},
        LiteralCase{"{\"a\":1,\"b\":2,\"a\":3}", "{\"a\":3,\"b\":2}"},
        LiteralCase{"\t{\r\n\"a\"\r:\n1}\n", "{\"a\":1}"},
        LiteralCase{"\xE3\x80\x80[]\xC2\xA0", "[]"}, LiteralCase{"", "<undefined>"},
        LiteralCase{" \n ", "<undefined>"}, LiteralCase{"abc", "<invalid>"},
        LiteralCase{"TRUE", "<invalid>"}, LiteralCase{"5000ms", "<invalid>"},
        LiteralCase{"1e", "<invalid>"}, LiteralCase{"0x", "<invalid>"},
        LiteralCase{".", "<invalid>"}, LiteralCase{"1 2", "<invalid>"},
        LiteralCase{"[1,]", "<invalid>"}, LiteralCase{"[1,,2]", "<invalid>"},
        LiteralCase{"{\"a\" 1}", "<invalid>"}, LiteralCase{"{1:2}", "<invalid>"},
        LiteralCase{"\"open", "<invalid>"}, LiteralCase{"\"a\\", "<invalid>"},
        LiteralCase{"'\\1'", "<invalid>"}, LiteralCase{"'\\u12'", "<invalid>"},
        LiteralCase{"\"a\nb\"", "<invalid>"}, LiteralCase{"undefined", "<invalid>"},
        LiteralCase{"NaN", "<invalid>"}, LiteralCase{"alert(1)", "<invalid>"},
        LiteralCase{"1; x = 2", "<invalid>"}));

TEST(LiteralReadTest, SeesQuotesEscapesAndLineBreaksAnywhereInALongRun) {
    // Long runs of plain characters are scanned several bytes at a time: what ends or interrupts
    // a run must be found at every offset.
    struct Case {
        char quote;            // of the string literal
        const char* inserted;  // into a run of x
        const char* read;      // what stands in its place in the string; nullptr: no literal
    };
    const Case cases[] = {
        {'"', "\\t", "\t"},   {'"', "\\\\", "\\"},  {'"', "'", "'"},      {'\'', "\"", "\""},
        {'"', "\"", nullptr}, {'\'', "'", nullptr}, {'"', "\n", nullptr}, {'"', "\r", nullptr},
    };
    for (const Case& c : cases) {
        for (std::size_t at = 0; at <= 24; ++at) {
            SCOPED_TRACE(std::string(c.inserted) + " at " + std::to_string(at));
            std::string run(24, 'x');
            // The inserted text goes in at offset at, so every position from before the first x to
            // after the last one is tried.
            const std::string literal = c.quote + std::string(run).insert(at, c.inserted) + c.quote;
            const auto value = readJsonLiteral(literal);
            // A bare quote of the string's own kind ends it early and leaves trailing text, and a
            // raw line break is not allowed, so these literals must fail.
            if (c.read == nullptr) {
                EXPECT_FALSE(value.has_value());
            } else {
                ASSERT_TRUE(value.has_value());
                EXPECT_EQ(value->asString(), run.insert(at, c.read));
            }
        }
    }
}

TEST(LiteralReadTest, LineBreaksInsideStringsOnlyWhenAllowed) {
    JsonReadLimits limits;
    // With lineBreaksInStrings set, raw CR and LF are kept as characters, which a read with the
    // default limits rejects.
    limits.lineBreaksInStrings = true;
    const auto value = readJsonLiteral("\"a\nb\rc\"", limits);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->asString(), "a\nb\rc");
}

TEST(LiteralReadTest, EvaluationReadsAStringOnceMore) {
    EXPECT_EQ(written(evaluateDocumentText("\"5000\"")), "5000");
    EXPECT_EQ(written(evaluateDocumentText("\"'x'\"")), "\"x\"");
    EXPECT_EQ(written(evaluateDocumentText("\"[1,\\\"2\\\"]\"")), "[1,\"2\"]");
    // The content of an empty string is no literal at all, so it yields undefined rather than
    // null.
    EXPECT_EQ(written(evaluateDocumentText("\"\"")), "<undefined>");
    // Content that is not a valid literal gives null.
    EXPECT_EQ(written(evaluateDocumentText("\"TRUE\"")), "null");
    // Only a top-level string is evaluated, and strings inside an object stay as they are.
    EXPECT_EQ(written(evaluateDocumentText("{\"a\":\"5\"}")), "{\"a\":\"5\"}");
    // Only once: a string whose content is a string literal gives that string, not its value.
    EXPECT_EQ(written(evaluateDocumentText("\"'5000'\"")), "\"5000\"");
    EXPECT_EQ(written(evaluateStringOnceMore("'5000'")), "\"5000\"");
    // The content is a script of its own: a raw line break there is no character of a string.
    EXPECT_EQ(written(evaluateStringOnceMore("'a\nb'")), "null");
    // A raw line break in a string of the document itself is accepted and kept as \n, unlike one
    // inside re-evaluated content.
    EXPECT_EQ(written(evaluateDocumentText("{\"a\":\"x\ny\"}")), "{\"a\":\"x\\ny\"}");
}

TEST(LiteralReadTest, LimitsBoundDepthSizeAndValueCount) {
    const auto nested = [](int depth) {
        return std::string(static_cast<std::size_t>(depth), '[') +
               std::string(static_cast<std::size_t>(depth), ']');
    };
    JsonReadLimits limits;
    // Nesting exactly maxDepth deep reads, and one level more fails.
    EXPECT_TRUE(readJsonLiteral(nested(limits.maxDepth), limits).has_value());
    EXPECT_FALSE(readJsonLiteral(nested(limits.maxDepth + 1), limits).has_value());
    // Far deeper than any stack would take if the reader recursed without a bound.
    EXPECT_FALSE(readJsonLiteral(std::string(1'000'000, '['), limits).has_value());
    // Objects left open, each with a member still waiting for its value, must also stop at the
    // depth bound.
    EXPECT_FALSE(readJsonLiteral(std::string(500'000, '{') + "\"a\":", limits).has_value());

    limits.maxInputBytes = 8;
    // maxInputBytes counts the whole text with its quotes, so eight bytes read and nine fail.
    EXPECT_TRUE(readJsonLiteral("\"123456\"", limits).has_value());
    EXPECT_FALSE(readJsonLiteral("\"1234567\"", limits).has_value());

    limits = JsonReadLimits{};
    limits.maxValues = 4;
    // maxValues counts the array itself plus each element, so [1,2,3] is four values and [1,2,3,4]
    // is five.
    EXPECT_TRUE(readJsonLiteral("[1,2,3]", limits).has_value());
    EXPECT_FALSE(readJsonLiteral("[1,2,3,4]", limits).has_value());
}

TEST(LiteralReadTest, ManyDuplicateMembersStayLinear) {
    // Large objects switch to an index; the last value wins and the first place stays.
    std::string text = "{";
    // 50,000 members spread over 1000 names give each name 50 times, so a scan of all members for
    // each duplicate would grow quadratically.
    for (int i = 0; i < 50'000; ++i) {
        text += "\"k" + std::to_string(i % 1000) + "\":" + std::to_string(i) + ",";
    }
    text += "\"end\":0}";
    const auto value = readJsonLiteral(text);
    ASSERT_TRUE(value.has_value());
    // 1000 distinct k names plus end.
    ASSERT_EQ(value->asObject().size(), 1001u);
    EXPECT_EQ(value->asObject()[0].name, "k0");
    // k0 last appears at i = 49000, the largest multiple of 1000 below 50000, yet it keeps its
    // first position 0.
    EXPECT_EQ(value->asObject()[0].value.asNumber(), 49'000);
    EXPECT_EQ(value->asObject()[1000].name, "end");
}

TEST(LiteralReadTest, EveryByteStringSurvivesAWriteAndRead) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    // Every byte value, and strings that mix valid and broken UTF-8, must come back byte for byte.
    for (const std::string& text :
         {all, std::string("\xE4\xB8\xAD\xFF\xE4\xB8"), std::string("\x80")}) {
        const std::string json = written(JsonValue(text));
        const auto back = readJsonLiteral(json);
        ASSERT_TRUE(back.has_value()) << json;
        EXPECT_EQ(back->asString(), text);
    }
}

}  // namespace
}  // namespace vardex
