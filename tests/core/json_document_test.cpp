#include "core/json_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vardex {
namespace {

JsonDocument parsed(std::string_view text) {
    JsonDocument doc;
    doc.parse(text);
    return doc;
}

TEST(JsonDocumentTest, PlainValuesKeepQuotesAndTheirBackslashesRaw) {
    JsonDocument doc;
    EXPECT_TRUE(doc.setValue("conditionProcessName", "a\"b'c", false));
    EXPECT_EQ(doc.toText(), "{\"conditionProcessName\":\"a\\\"b'c\"}");

    // Two backslashes stored in plain mode come out as they are, i.e. as one escaped backslash,
    // and read back as one.
    JsonDocument folder;
    folder.setValue("targetProcessPath", "C:\\\\A", false);
    EXPECT_EQ(folder.toText(), "{\"targetProcessPath\":\"C:\\\\A\"}");
    EXPECT_EQ(folder.getText("targetProcessPath", false), "C:\\\\A");
    EXPECT_EQ(parsed(folder.toText()).getText("targetProcessPath", false), "C:\\A");

    // Line breaks and tabs are stored exactly and escaped by the writer.
    JsonDocument lines;
    lines.setValue("x", "a\r\nb\t", false);
    EXPECT_EQ(lines.toText(), "{\"x\":\"a\\r\\nb\\t\"}");
    EXPECT_EQ(lines.getText("x", false), "a\r\nb\t");
}

TEST(JsonDocumentTest, ParseResultAndRoot) {
    JsonDocument doc;
    EXPECT_FALSE(doc.parse(""));
    EXPECT_EQ(doc.toText(), "");
    EXPECT_FALSE(doc.parse("not json"));
    EXPECT_EQ(doc.toText(), "null");
    EXPECT_FALSE(doc.parse("null"));
    EXPECT_TRUE(doc.parse("[1]"));
    EXPECT_EQ(doc.toText(), "[1]");
    // A JSON string is evaluated once more.
    EXPECT_TRUE(doc.parse("\"5000\""));
    EXPECT_EQ(doc.toText(), "5000");
    EXPECT_TRUE(doc.parse("\"true\""));
    EXPECT_EQ(doc.toText(), "true");
    EXPECT_FALSE(doc.parse("\"abc\""));
    EXPECT_EQ(doc.toText(), "null");
}

TEST(JsonDocumentTest, LineBreaksBetweenTokensAndInsideStringsParse) {
    const std::string oneLine = "{\"a\":\"1\",\"b\":\"2\"}";
    for (const char* lineBreak : {"\n", "\r", "\r\n"}) {
        const std::string broken = "{\"a\":\"1\"," + std::string(lineBreak) + "\"b\":\"2\"}";
        JsonDocument doc;
        EXPECT_TRUE(doc.parse(broken));
        EXPECT_EQ(doc.toText(), oneLine);
    }
    // A raw line break inside a string is taken as that character.
    JsonDocument doc;
    EXPECT_TRUE(doc.parse("{\"a\":\"x\ny\"}"));
    EXPECT_EQ(doc.getText("a", false), "x\ny");
}

struct GetObjectCase {
    const char* member;  // JSON text of the member "v"; empty for none
    const char* text;    // toText of getObject("v")
};

class GetObjectTest : public ::testing::TestWithParam<GetObjectCase> {};

TEST_P(GetObjectTest, EvaluatesStringValuesOnceMore) {
    const std::string member = GetParam().member;
    const JsonDocument doc = parsed(member.empty() ? "{}" : "{\"v\":" + member + "}");
    EXPECT_EQ(doc.getObject("v").toText(), GetParam().text) << member;
}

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

TEST(JsonDocumentTest, GetObjectSeesRawBackslashesAsEscapes) {
    // What getObject hands back is the written text evaluated again: stored pairs of backslashes
    // become one, which is how a doubled folder arrives as a plain one.
    JsonDocument item;
    item.setValue("p", "C:\\\\A\\\\", false);
    JsonDocument outer;
    EXPECT_TRUE(outer.push(item.toText(), "action", true));
    EXPECT_EQ(outer.getElementObject(0, "action").getText("p", false), "C:\\A\\");
    EXPECT_EQ(outer.toText(), "{\"action\":[{\"p\":\"C:\\\\A\\\\\"}]}");
}

TEST(JsonDocumentTest, CountGetTextAndTypeOf) {
    const JsonDocument doc = parsed(
        "{\"arr\":[1,\"two\",{}],\"obj\":{\"k\":1},\"str\":\"s\",\"num\":7,\"flag\":false,"
        "\"nil\":null}");
    struct Case {
        const char* path;
        std::int32_t count;
        std::int32_t type;
        const char* plain;
        const char* json;
    };
    const Case cases[] = {
        {"arr", 3, JsonDocument::kTypeArray, "", "[1,\"two\",{}]"},
        {"obj", 0, JsonDocument::kTypeObject, "", "{\"k\":1}"},
        {"str", 0, JsonDocument::kTypeString, "s", "\"s\""},
        {"num", 0, JsonDocument::kTypeNumber, "", "7"},
        {"flag", 0, JsonDocument::kTypeBoolean, "", "false"},
        {"nil", 0, JsonDocument::kTypeNone, "", "null"},
        {"missing", 0, JsonDocument::kTypeNone, "", ""},
        {"missing.deeper", 0, JsonDocument::kTypeUnknown, "", ""},
        {"arr[1]", 0, JsonDocument::kTypeString, "two", "\"two\""},
        {"da.obj['k']", 0, JsonDocument::kTypeNumber, "", "1"},
        {"not a path", 0, JsonDocument::kTypeUnknown, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(doc.count(c.path), c.count);
        EXPECT_EQ(doc.typeOf(c.path), c.type);
        EXPECT_EQ(doc.getText(c.path, false), c.plain);
        EXPECT_EQ(doc.getText(c.path, true), c.json);
        EXPECT_EQ(doc.toJson(c.path), c.json);
    }
    EXPECT_EQ(doc.count(""), 0);
    EXPECT_EQ(parsed("[5,6]").count(""), 2);
    EXPECT_EQ(doc.getElementText(1, "arr", false), "two");
    EXPECT_EQ(doc.getElementText(0, "arr", true), "1");
    EXPECT_EQ(doc.getElementText(9, "arr", true), "");
}

TEST(JsonDocumentTest, ResolvePathRewritesRelativePaths) {
    const JsonDocument doc = parsed("{\"x\":1,\"data\":{\"y\":2},\"list\":[0]}");
    struct Case {
        const char* path;
        const char* resolved;
        bool present;
    };
    const Case cases[] = {
        {"x", "da.x", true},
        {"", "da", true},
        {"da", "da", true},
        {"da.x", "da.x", true},
        {"[0]", "da[0]", false},
        {"list[0]", "da.list[0]", true},
        {"da.missing", "da.da.missing", false},
        {"data.y", "da.data.y", true},  // begins with "da" but names another variable
        {"da.data.y", "da.data.y", true},
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        EXPECT_EQ(doc.resolvePath(path), c.present) << c.path;
        EXPECT_EQ(path, c.resolved) << c.path;
    }
    std::string path = "da.x";
    EXPECT_FALSE(JsonDocument().resolvePath(path));
    EXPECT_EQ(path, "da.da.x");
}

TEST(JsonDocumentTest, PushReplacesNonArraysAndReadsItsValueFirst) {
    JsonDocument doc = parsed("{\"s\":\"text\",\"list\":[1]}");
    EXPECT_TRUE(doc.push("{\"a\":1}", "missing", true));
    EXPECT_TRUE(doc.push("2", "s", true));
    EXPECT_TRUE(doc.push("2", "list", true));
    EXPECT_TRUE(doc.push("", "list", true));  // nothing to append
    EXPECT_TRUE(doc.push("plain", "list", false));
    EXPECT_EQ(doc.toText(), "{\"s\":[2],\"list\":[1,2,\"plain\"],\"missing\":[{\"a\":1}]}");
    // A value that is no literal changes nothing, not even the member's type.
    EXPECT_FALSE(doc.push("{broken", "s2", true));
    EXPECT_FALSE(doc.push("it's", "list", false));
    EXPECT_EQ(doc.typeOf("s2"), JsonDocument::kTypeNone);
    EXPECT_EQ(doc.count("list"), 3);
    // Plain mode takes the value as a single-quoted literal without escaping it.
    EXPECT_TRUE(doc.push("a\\tb", "list", false));
    EXPECT_EQ(doc.getElementText(3, "list", false), "a\tb");
}

TEST(JsonDocumentTest, SetValueInJsonModeMergesOrEvaluates) {
    JsonDocument doc = parsed("{\"o\":{\"a\":\"1\",\"n\":5,\"z\":\"2\"},\"arr\":[1]}");
    EXPECT_TRUE(doc.setValue("o", "{\"a\":\"x\",\"b\":true}", true));
    EXPECT_TRUE(doc.setValue("arr", "[2,3]", true));
    EXPECT_TRUE(doc.setValue("o", "", true));  // empty text merges {}
    EXPECT_TRUE(doc.setValue("fresh", "\"5000\"", true));
    EXPECT_EQ(
        doc.toText(),
        "{\"o\":{\"a\":\"x\",\"n\":5,\"z\":\"2\",\"b\":true},\"arr\":[1,2,3],\"fresh\":5000}");
    // A member that is a number cannot take a merge: the members before it stay merged.
    EXPECT_FALSE(doc.setValue("o", "{\"z\":\"3\",\"n\":1,\"after\":1}", true));
    EXPECT_EQ(doc.getText("o", true), "{\"a\":\"x\",\"n\":5,\"z\":\"3\",\"b\":true}");
    EXPECT_FALSE(doc.setValue("o", "{broken", true));
    EXPECT_TRUE(doc.setExpression("e", "'7'"));
    EXPECT_EQ(doc.getText("e", true), "7");
    EXPECT_FALSE(doc.setExpression("e", "x()"));
}

TEST(JsonDocumentTest, ElementAndMemberOperations) {
    JsonDocument doc = parsed("{\"a\":[1,2,3],\"o\":{\"k\":1,\"m\":2}}");
    EXPECT_TRUE(doc.setElement(1, "a", "'two'", true));
    EXPECT_TRUE(doc.setElement(4, "a", "five", false));
    EXPECT_FALSE(doc.setElement(0, "a", "", true));
    EXPECT_EQ(doc.getText("a", true), "[1,\"two\",3,null,\"five\"]");
    EXPECT_TRUE(doc.removeElement(-1, "a"));
    EXPECT_TRUE(doc.removeElement(0, "a"));
    EXPECT_TRUE(doc.removeElement(9, "a"));
    EXPECT_FALSE(doc.removeElement(0, "o"));
    EXPECT_EQ(doc.getText("a", true), "[\"two\",3,null]");
    EXPECT_TRUE(doc.removeMember("o.k"));
    EXPECT_TRUE(doc.removeMember("o.none"));
    EXPECT_FALSE(doc.removeMember("none.deeper"));
    EXPECT_FALSE(doc.removeMember(""));
    EXPECT_TRUE(doc.setNumber("o.m", 2.5));
    EXPECT_EQ(doc.getNumber("o.m"), 2.5);
    EXPECT_TRUE(doc.setValue("o.s", "12", false));
    EXPECT_EQ(doc.getNumber("o.s"), 12);
    EXPECT_EQ(doc.getNumber("missing"), 0);
    EXPECT_EQ(doc.toText(), "{\"a\":[\"two\",3,null],\"o\":{\"m\":2.5,\"s\":\"12\"}}");
    // Far beyond the end of an array, or below null, nothing is set.
    EXPECT_FALSE(doc.setElement(1 << 30, "a", "1", true));
    EXPECT_FALSE(doc.setValue("none.deeper", "x", false));

    std::vector<std::string> names = {"stale"};
    EXPECT_EQ(doc.memberNames(names, "o"), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"m", "s"}));
    EXPECT_EQ(doc.memberNames(names, "a"), 0);
    EXPECT_TRUE(names.empty());
}

TEST(JsonDocumentTest, CopiesShareTheValueUntilOneParses) {
    JsonDocument doc;
    JsonDocument copy = doc;
    doc.setValue("a", "1", false);
    EXPECT_EQ(copy.toText(), "{\"a\":\"1\"}");
    copy.clear();
    EXPECT_EQ(doc.toText(), "{}");
    copy.parse("[1]");
    doc.setValue("b", "2", false);
    EXPECT_EQ(copy.toText(), "[1]");
    EXPECT_EQ(doc.toText(), "{\"b\":\"2\"}");
}

TEST(JsonDocumentTest, DepthStaysBoundedWhateverIsBuilt) {
    // Objects set one level deeper each time stop at the depth limit, so writing, copying and
    // destroying the document never recurse without bound.
    JsonDocument doc;
    std::string path = "x";
    int accepted = 0;
    for (int i = 0; i < 400; ++i, path += ".x") {
        accepted += doc.setValue(path, "{}", true) ? 1 : 0;
    }
    EXPECT_EQ(accepted, 255);
    EXPECT_EQ(doc.toText().size(), 255 * std::string("{\"x\":}").size() + 2);
    // A deep value is refused where it would cross the limit and accepted where it fits.
    std::string sixtyDeep = "y";
    for (int i = 0; i < 60; ++i, sixtyDeep += ".y") {
        ASSERT_TRUE(doc.setValue(sixtyDeep, "{}", true));
    }
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    EXPECT_FALSE(doc.setValue(sixtyDeep, deep, true));
    EXPECT_FALSE(doc.push(deep, sixtyDeep, true));
    EXPECT_TRUE(doc.setValue(sixtyDeep, "[[]]", true));
    EXPECT_TRUE(doc.push(deep, "list", true));
    EXPECT_EQ(doc.count("list"), 1);
}

}  // namespace
}  // namespace vardex
