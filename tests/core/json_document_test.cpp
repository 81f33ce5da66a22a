/*
 * Tests JsonDocument by parsing text and checking what toText, getText, getObject,
 * getElementObject and count give back. Parsing evaluates a top-level JSON string once more as a
 * literal of its own. Taking out a member or element acts like parsing that value's JSON text as a
 * new document, and the parameterized cases check the two against each other. Documents taken out
 * must keep working after their source is parsed again and moved away.
 */
#include "core/json_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json_text.h"

namespace vardex {
namespace {

// Ignores what parse returns, so text that fails to parse gives the state parse leaves behind,
// such as null for unreadable text.
JsonDocument parsed(std::string_view text) {
    JsonDocument doc;
    doc.parse(text);
    return doc;
}

TEST(JsonDocumentTest, ParseResultAndRoot) {
    JsonDocument doc;
    // A new document is an empty object, and each parse below replaces the root even when it
    // reports failure.
    EXPECT_EQ(doc.toText(), "{}");
    // Empty input yields no value at all and gives empty text, while unreadable text yields null.
    EXPECT_FALSE(doc.parse(""));
    EXPECT_EQ(doc.toText(), "");
    EXPECT_FALSE(doc.parse("not json"));
    EXPECT_EQ(doc.toText(), "null");
    // Text that reads cleanly as null still reports false, so parse also reports false for a null
    // root, not only for a syntax error.
    EXPECT_FALSE(doc.parse("null"));
    EXPECT_TRUE(doc.parse("[1]"));
    EXPECT_EQ(doc.toText(), "[1]");
    // A JSON string is evaluated once more.
    EXPECT_TRUE(doc.parse("\"5000\""));
    EXPECT_EQ(doc.toText(), "5000");
    EXPECT_TRUE(doc.parse("\"true\""));
    EXPECT_EQ(doc.toText(), "true");
    // The quotes make a valid string, but its content is no literal, so evaluating it gives null
    // and parse reports false.
    EXPECT_FALSE(doc.parse("\"abc\""));
    EXPECT_EQ(doc.toText(), "null");
}

TEST(JsonDocumentTest, LineBreaksBetweenTokensAndInsideStringsParse) {
    const std::string oneLine = "{\"a\":\"1\",\"b\":\"2\"}";
    // Each style of line break placed between two members is skipped as whitespace, so the text
    // comes out the same as the one-line form.
    for (const char* lineBreak : {"\n", "\r", "\r\n"}) {
        const std::string broken = "{\"a\":\"1\"," + std::string(lineBreak) + "\"b\":\"2\"}";
        JsonDocument doc;
        EXPECT_TRUE(doc.parse(broken));
        EXPECT_EQ(doc.toText(), oneLine);
    }
    // A raw line break inside a string is taken as that character.
    JsonDocument doc;
    EXPECT_TRUE(doc.parse("{\"a\":\"x\ny\"}"));
    EXPECT_EQ(doc.getText("a"), "x\ny");
}

struct GetObjectCase {
    const char* member;  // JSON text of the member "v"; empty for none
    const char* text;    // toText of getObject("v")
};

class GetObjectTest : public ::testing::TestWithParam<GetObjectCase> {};

TEST_P(GetObjectTest, EvaluatesStringValuesOnceMore) {
    const std::string member = GetParam().member;
    // An empty member means a document with no member v, and getObject on it gives empty text.
    const JsonDocument doc = parsed(member.empty() ? "{}" : "{\"v\":" + member + "}");
    EXPECT_EQ(doc.getObject("v").toText(), GetParam().text) << member;
    // Taking a value out is reading its JSON text as a document of its own.
    if (!member.empty()) {
        EXPECT_EQ(doc.getObject("v").toText(), parsed(member).toText()) << member;
    }
}

// Quoted numbers, hex, booleans and JSON in quotes are evaluated, and a quoted TRUE or expression
// gives null. An object is returned as it is, so its inner "5" stays a string, and the empty
// string gives empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetObjectTest,
    ::testing::Values(GetObjectCase{"\"5000\"", "5000"}, GetObjectCase{"5000", "5000"},
                      GetObjectCase{"\"2500.7\"", "2500.7"}, GetObjectCase{"\"1e3\"", "1000"},
                      GetObjectCase{"\"-5\"", "-5"}, GetObjectCase{"\"0x10\"", "16"},
                      GetObjectCase{"\"true\"", "true"}, GetObjectCase{"true", "true"},
                      GetObjectCase{"\"TRUE\"", "null"}, GetObjectCase{"\"x + 1\"", "null"},
                      GetObjectCase{"\"'quoted'\"", "\"quoted\""},
                      GetObjectCase{"\"[{\\\"a\\\":1}]\"", "[{\"a\":1}]"},
                      GetObjectCase{"{\"a\":\"5\"}", "{\"a\":\"5\"}"}, GetObjectCase{"\"\"", ""},
                      GetObjectCase{"null", "null"}, GetObjectCase{"", ""}));

TEST(JsonDocumentTest, ElementsAreEvaluatedLikeMembers) {
    const JsonDocument list = parsed("[\"7\",{\"k\":\"v\"},\"[1,2]\"]");
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.getElementObject(0).toText(), "7");
    EXPECT_EQ(list.getElementObject(1).getText("k"), "v");
    // The third element is a string holding an array literal, evaluated into two elements.
    EXPECT_EQ(list.getElementObject(2).count(), 2);
    EXPECT_EQ(list.getElementObject(3).toText(), "") << "beyond the end: undefined";
    EXPECT_EQ(list.getObject("").toText(), list.toText());
    EXPECT_EQ(parsed("{\"0\":1}").getElementObject(0).toText(), "") << "an object has no elements";
}

TEST(JsonDocumentTest, CountAndPlainTextsTakeOnlyTheirOwnType) {
    const JsonDocument doc = parsed(
        "{\"arr\":[1,\"two\",{}],\"obj\":{\"k\":1},\"str\":\"s\",\"num\":7,\"flag\":false,"
        "\"nil\":null,\"literal\":\"[1,2]\"}");
    struct Case {
        const char* name;
        std::int32_t count;  // of getObject(name)
        const char* plain;   // getText(name)
    };
    // count is nonzero only for arrays, including a string evaluated into one. getText gives text
    // only for strings, so objects, numbers, booleans, null and missing names give 0 and empty
    // text.
    const Case cases[] = {
        {"arr", 3, ""},  {"obj", 0, ""}, {"str", 0, "s"},         {"num", 0, ""},
        {"flag", 0, ""}, {"nil", 0, ""}, {"literal", 2, "[1,2]"}, {"missing", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(doc.getObject(c.name).count(), c.count) << c.name;
        EXPECT_EQ(doc.getText(c.name), c.plain) << c.name;
    }
    // The root is an object, so count gives 0 despite its seven members.
    EXPECT_EQ(doc.count(), 0);
    EXPECT_EQ(parsed("[5,6]").count(), 2);
    EXPECT_EQ(parsed("\"'s'\"").getText(""), "s") << "the empty name is the value itself";
    // Stored backslashes come out as stored, not as escapes.
    EXPECT_EQ(parsed("{\"p\":\"C:\\\\A\\\\\"}").getText("p"), "C:\\A\\");
}

TEST(JsonDocumentTest, DocumentsTakenOutOutliveTheirSource) {
    JsonDocument source = parsed("{\"config\":[{\"enable\":\"true\"}],\"n\":\"5\"}");
    const JsonDocument config = source.getObject("config");
    const JsonDocument number = source.getObject("n");
    // Parsing the source again and then moving it away means the checks below pass only if config
    // and number do not rely on the source's storage.
    source.parse("[]");
    { const JsonDocument gone = std::move(source); }
    EXPECT_EQ(config.toText(), "[{\"enable\":\"true\"}]");
    EXPECT_EQ(config.getElementObject(0).getText("enable"), "true");
    // The member n held the string "5", which was evaluated when it was taken out.
    EXPECT_EQ(number.toText(), "5");
}

}  // namespace
}  // namespace vardex
