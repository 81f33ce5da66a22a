// Text at the border with Windows, and the clock.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "platform/text_win.h"

namespace vardex {
namespace {

TEST(WindowsTextTest, Utf8AndUtf16RoundTrip) {
    // The cases cover an empty string, a path with a backslash and non-ASCII text, a four-byte
    // sequence and a three-byte one; each must come back unchanged after widen then narrow.
    for (const char* text : {"", "plain", "中文 路径\\名字.exe", "emoji \xF0\x9F\x98\x80 end",
                             "\xE3\x80\x80"
                             "full-width space"}) {
        EXPECT_EQ(win::narrow(win::widen(text)), text) << text;
    }
    EXPECT_EQ(win::widen("\xE4\xB8\xAD"), L"\u4E2D");
    // A character above U+FFFF becomes a surrogate pair of two UTF-16 units.
    EXPECT_EQ(win::widen("\xF0\x9F\x98\x80"), L"\xD83D\xDE00");
}

TEST(WindowsTextTest, BrokenTextBecomesReplacementCharacters) {
    // A byte that starts no valid UTF-8 sequence becomes one U+FFFD, and the byte after it still
    // converts.
    EXPECT_EQ(win::widen("a\xFF"
                         "b"),
              L"a\uFFFD"
              L"b");
    // A lone high surrogate has no UTF-8 form, so narrow writes the three bytes of U+FFFD in its
    // place.
    EXPECT_EQ(win::narrow(std::wstring(L"a\xD800"
                                       L"b")),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(WindowsTextTest, CodePagesBecomeUtf8) {
    struct Case {
        UINT codePage;
        std::string bytes;
        std::string expected;
    };
    const std::string replacement = "\xEF\xBF\xBD";
    // Under 65001 the UTF-8 bytes pass through unchanged.
    const Case cases[] = {
        {936, "\xD6\xD0\xCE\xC4", "中文"},
        {936, "C:\\\xD3\xCE\xCF\xB7\\a.exe", "C:\\游戏\\a.exe"},
        {936, "\x80", "€"},  // a single byte in this code page
        // A lead byte whose pair is undefined is lost alone: the byte after it is read again.
        {936, "\x81\x20z", replacement + " z"},
        {936, "ab\xD6", "ab" + replacement},  // cut off at the end
        {936, "\xFF", replacement},
        {1252, "caf\xE9", "café"},
        {437, "caf\x82", "café"},
        {65001, "\xE4\xB8\xAD", "中"},
        {936, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win::codePageToUtf8(c.codePage, c.bytes), c.expected)
            << c.codePage << " " << c.bytes;
    }
}

TEST(WindowsClockTest, UptimeGoesOnAndLocalTimeIsTheSystems) {
    const std::int64_t before = uptimeMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::int64_t after = uptimeMs();
    // The floor sits below the 50 ms slept to allow for timer granularity.
    EXPECT_GE(after - before, 40);
    EXPECT_LT(after - before, 5000);

    SYSTEMTIME system{};
    ::GetLocalTime(&system);
    const LocalDateTime now = localNow();
    EXPECT_EQ(now.year, system.wYear);
    EXPECT_EQ(now.month, system.wMonth);
    EXPECT_EQ(now.day, system.wDay);
    // Time of day is compared in minutes with a tolerance of one, as the two reads may fall on
    // either side of a minute boundary.
    EXPECT_LE(std::abs((now.hour * 60 + now.minute) - (system.wHour * 60 + system.wMinute)), 1);
}

}  // namespace
}  // namespace vardex
