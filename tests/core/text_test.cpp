#include "core/text.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <string>

namespace vardex {
namespace {

struct IntCase {
    const char* input;
    std::int32_t expected;
};

void PrintTo(const IntCase& c, std::ostream* os) {
    *os << '"' << c.input << '"';
}

class TextToIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(TextToIntTest, ReadsLeadingNumber) {
    EXPECT_EQ(textToInt(GetParam().input), GetParam().expected) << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextToIntTest,
    ::testing::Values(
        IntCase{"", 0}, IntCase{"abc", 0}, IntCase{"5000", 5000}, IntCase{"  42", 42},
        IntCase{"\t7", 7}, IntCase{"-5", -5}, IntCase{"+8", 8}, IntCase{"2500ms", 2500},
        IntCase{"2500.7", 2500}, IntCase{"1e3", 1}, IntCase{"- 5", 0}, IntCase{"０", 0},
        IntCase{"\xEF\xBC\x94\xEF\xBC\x90\xEF\xBC\x90\xEF\xBC\x90", 4000},  // ４０００
        IntCase{"\xE3\x80\x80\xEF\xBC\x8D\xEF\xBC\x93", -3},                // U+3000 －３
        IntCase{"2147483647", 2147483647}, IntCase{"2147483648", 2147483647},
        IntCase{"99999999999999999999999", 2147483647}, IntCase{"-2147483648", INT32_MIN},
        IntCase{"-99999999999999", INT32_MIN}, IntCase{"\xEF\xBC", 0}));

TEST(TextTest, TrimRemovesAsciiAndFullWidthBlanksOnly) {
    const std::string fw = "\xE3\x80\x80";
    EXPECT_EQ(trimBlanks("  a b  "), "a b");
    EXPECT_EQ(trimBlanks(fw + " x" + fw + fw + " "), "x");
    EXPECT_EQ(trimBlanks("\ta\t"), "\ta\t");
    EXPECT_EQ(trimBlanks(fw), "");
    EXPECT_EQ(trimBlanks(""), "");
    // A lone lead byte of a full-width space is not a blank.
    EXPECT_EQ(trimBlanks("\xE3\x80"), "\xE3\x80");
}

TEST(TextTest, LowerFoldsAsciiLettersOnly) {
    EXPECT_EQ(asciiLower("NotePad.EXE"), "notepad.exe");
    // Multi-byte characters (Ä, 游戏) pass unchanged.
    EXPECT_EQ(asciiLower("\xC3\x84G\xE6\xB8\xB8\xE6\x88\x8F.EXE"),
              "\xC3\x84g\xE6\xB8\xB8\xE6\x88\x8F.exe");
}

TEST(TextTest, PathHelpersAcceptBothSeparators) {
    EXPECT_EQ(joinFolderAndName("", "x.exe"), "x.exe");
    // Joined with the platform's own separator; one already there is kept.
    EXPECT_EQ(joinFolderAndName("/opt/tools", "x"),
              std::string("/opt/tools") + kPathSeparator + "x");
    EXPECT_EQ(joinFolderAndName("/opt/tools/", "x"), "/opt/tools/x");
    EXPECT_EQ(joinFolderAndName("C:\\Tools\\", "x.exe"), "C:\\Tools\\x.exe");
    EXPECT_EQ(fileNameOf("C:\\Games\\game.exe"), "game.exe");
    EXPECT_EQ(fileNameOf("/usr/bin/env"), "env");
    EXPECT_EQ(fileNameOf("plain"), "plain");
    EXPECT_EQ(folderWithSeparatorOf("/usr/bin/env"), "/usr/bin/");
    EXPECT_EQ(folderWithSeparatorOf("a\\b/c"), "a\\b/");
    EXPECT_EQ(folderWithSeparatorOf("plain"), "");
}

}  // namespace
}  // namespace vardex
