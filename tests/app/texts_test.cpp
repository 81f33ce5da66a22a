/*
 * Checks the fixed interface texts. The window title and the newest help entry must carry the
 * build's short version. Each target system's help text must keep a fixed shape: paragraphs, a
 * version history after two empty lines, and a closing line. The Linux help may differ from the
 * Windows help only in three items. A local split helper cuts a string at every separator, and the
 * tests compare the pieces with expected words.
 */
#include "app/texts.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "vardex/build_config.h"

namespace vardex {
namespace {

// Keeps empty pieces: splitting "a--b--" at "--" gives "a", "b" and "". On the last piece at is
// npos, and substr clamps the huge length to the end of the text.
std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        parts.emplace_back(text.substr(from, at - from));
        if (at == std::string_view::npos) {
            return parts;
        }
        from = at + separator.size();
    }
}

// The first check ties the title to kShortVersion and the second pins that version to 2.2, so a
// version change fails here until the texts follow.
TEST(Texts, TitleAndNewestHelpLineCarryTheBuildsVersion) {
    EXPECT_EQ(text::kMainWindowTitle, "Vardex v" + std::string(kShortVersion) + " by Brisko");
    EXPECT_EQ(text::kMainWindowTitle, "Vardex v2.2 by Brisko");
    // The newest entry must sit right after the two empty lines that open the history, so the CRLF
    // triple is part of the search.
    const std::string newest = "\r\n\r\n\r\nv" + std::string(kShortVersion) + " 2019-3-7 ";
    EXPECT_NE(text::kHelpText.find(newest), std::string_view::npos);
}

// Line ends are CRLF throughout; a text using bare LF would not split into these parts.
TEST(Texts, HelpHasParagraphsItemsVersionsAndSignature) {
    // The version history stands after two empty lines; everything before is paragraphs
    // separated by one empty line. These are the Windows words.
    const std::vector<std::string> parts =
        split(text::kHelpTextOf<TargetSystem::Windows>, "\r\n\r\n\r\n");
    ASSERT_EQ(parts.size(), 2u);
    const std::vector<std::string> paragraphs = split(parts[0], "\r\n\r\n");
    ASSERT_EQ(paragraphs.size(), 10u);
    const std::vector<std::string> expected = {
        "这是自用的小工具，如果不能满足您的需求，敬请谅解。",
        "1.条件进程只针对进程名进行操作；不支持多进程、不支持进程参数处理等；",
        "2.条件没有优先级，根据添加顺序一个一个判断，因此组合不出来某些效果（这玩意巨麻烦，实在懒得"
        "搞太复杂了，因为感觉压根不会有多少人用这个小工具吧）；",
        "3.启动进程时，请使用进程的完整路径（权限问题，获取不到某些进程的完整路径，只能自己手动补充"
        "了）；",
        "4.任务检测周期可自由设置（注意：间隔太短会造成进程没有启动完可能又被杀死！也可能刚好遇到检"
        "测周期导致你的进程被杀死，重新打开即可）；",
        "5.自动启动与结束进程可能需要管理员身份（结束进程的时候，不是管理员权限可能干不掉它）；",
        "6.启动：以自身的权限启动进程（自身有可能是管理员权限）；低权限启动：以非管理员权限启动进程"
        "。",
        "7.自动启动会添加计划任务并且以管理员权限启动（主要是我需要它以管理员权限自动启动来杀某些进"
        "程）；",
        "8.本程序占用内存8MB左右，就算1ms间隔CPU占用貌似一直是0，比较低碳环保（但还是建议不要太低，"
        "代码执行检测进程变动貌似就需要16ms左右。默认间隔5000ms）；",
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(paragraphs[i], expected[i]) << i;
    }
    // The ninth item is checked only at its start and end, and it must stay on one line.
    const std::string& ninth = paragraphs[9];
    EXPECT_EQ(ninth.rfind("9.本程序不需要联网，也没地方更新，要新版，", 0), 0u);
    EXPECT_TRUE(ninth.ends_with("；"));
    EXPECT_EQ(ninth.find('\n'), std::string::npos);

    // The history part splits at one empty line into the version lines and the signature line.
    const std::vector<std::string> tail = split(parts[1], "\r\n\r\n");
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_EQ(tail[1], "By Brisko");
    const std::vector<std::string> versions = split(tail[0], "\r\n");
    const std::vector<std::string> numbers = {"v2.2", "v2.1", "v2.0", "v1.5", "v1.4",
                                              "v1.3", "v1.2", "v1.1", "v1.0"};
    ASSERT_EQ(versions.size(), numbers.size());
    // Month and day without leading zeros, minutes and seconds with two digits.
    const std::regex line(R"(^(v\d\.\d) (\d{4})-([1-9]\d?)-([1-9]\d?) \d{1,2}:\d{2}:\d{2}$)");
    const std::string newestNote = " 增加以非管理员权限启动进程";
    for (std::size_t i = 0; i < versions.size(); ++i) {
        std::string version = versions[i];
        // Only the newest line carries a note after its time; the note is cut off so that the
        // anchored regex still matches the line.
        if (i == 0) {
            ASSERT_TRUE(version.ends_with(newestNote));
            version.resize(version.size() - newestNote.size());
        }
        std::smatch match;
        ASSERT_TRUE(std::regex_match(version, match, line)) << version;
        EXPECT_EQ(match[1], numbers[i]);
    }
}

TEST(Texts, OnLinuxTheHelpSaysWhatNeedsRootWhatStartAtLogonDoesAndWhatTheProgramCosts) {
    // No administrator, no scheduled task there: ending other users' processes needs root, start
    // at logon is the user's own autostart entry, and the memory is what the shown window takes.
    // The other items are the same words on both systems.
    const std::vector<std::string> windows =
        split(text::kHelpTextOf<TargetSystem::Windows>, "\r\n\r\n");
    const std::vector<std::string> linux =
        split(text::kHelpTextOf<TargetSystem::Linux>, "\r\n\r\n");
    // Both systems must give the same number of pieces; only items 5, 7 and 8 have their own Linux
    // words, and every other piece must match word for word.
    ASSERT_EQ(linux.size(), windows.size());
    const std::map<std::size_t, std::string> own = {
        {5,
         "5.结束其他用户（包括系统）的进程需要root权限（以普通用户运行时，只能结束自己的进程）；"},
        {7,
         "7.开机自动启动会在当前用户的自动启动目录（~/.config/autostart）中添加vardex.desktop，登"
         "录桌面时以当前用户的权限启动（不需要也不会获得root权限）；"},
        {8,
         "8.本程序显示主界面时占用内存约35MB（大部分是与其他Qt程序共用的程序库），检测一次进程变"
         "动约需1ms（进程越多越久），间隔越短CPU占用越高（所以建议不要太低，默认间隔5000ms）；"},
    };
    for (std::size_t i = 0; i < linux.size(); ++i) {
        const auto it = own.find(i);
        EXPECT_EQ(linux[i], it != own.end() ? it->second : windows[i]) << i;
    }
    // kHelpText must be the variant for the system this build targets.
    EXPECT_EQ(text::kHelpText, text::kHelpTextOf<kTargetSystem>);
}

}  // namespace
}  // namespace vardex
