// On a Chinese system (code pages 936): configuration files of the older program, written in
// GBK, load; console output in GBK comes back as UTF-8. Runs with a Chinese system locale.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "core/config_file.h"
#include "core/config_format.h"
#include "platform/console.h"
#include "platform/legacy_codepage.h"
#include "platform/paths.h"
#include "platform/text_win.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace vardex {
namespace {

class ChineseSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(win::systemAnsiCodePage(), 936u) << "run with a Chinese system locale";
        ASSERT_EQ(win::systemOemCodePage(), 936u);
        // The program's own code page stays UTF-8 (its manifest), the system's does not.
        EXPECT_EQ(::GetACP(), static_cast<UINT>(CP_UTF8));
    }
};

TEST_F(ChineseSystemTest, LegacyTextIsGbk) {
    EXPECT_EQ(legacyToUtf8("\xD6\xD0\xCE\xC4"), "中文");
    EXPECT_EQ(legacyToUtf8("plain"), "plain");
    EXPECT_EQ(legacyToUtf8("\xFF"), "\xEF\xBF\xBD");
}

// The bytes of a UTF-8 text in a code page.
std::string inCodePage(UINT codePage, const std::string& utf8) {
    const std::wstring wide = win::widen(utf8);
    const int size = ::WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size,
                          nullptr, nullptr);
    return out;
}

TEST_F(ChineseSystemTest, AConfigurationFileInGbkLoadsAndIsSavedAsUtf8) {
    TaskTable table;
    Task task;
    task.enabled = true;
    task.conditions = {Condition{ConditionJoin::Or, "游戏.exe", ProcessPresence::Exists, ""}};
    task.actions = {Action{"工具.exe", "D:\\工具\\", ActionKind::Start, ""}};
    table.append(task);
    const std::string utf8 = writeConfigText(table, 3000);
    const std::string gbk = inCodePage(936, utf8);
    ASSERT_NE(gbk, utf8);

    testing::TempFolder dir("vardex-zh");
    // An ASCII name: wine maps names to the build machine's files through that machine's locale,
    // and a Chinese one need not be installed there. Chinese folder names are tested elsewhere.
    const std::filesystem::path path = dir / "vardex.config";
    ASSERT_TRUE(testing::writeFile(path, gbk));
    const std::u8string name = path.u8string();
    ConfigFile file(std::string(name.begin(), name.end()));
    TaskTable loaded;
    std::int32_t interval = 0;
    file.loadConfig(loaded, interval);
    EXPECT_EQ(interval, 3000);
    EXPECT_EQ(loaded.tasks(), table.tasks());
    ASSERT_TRUE(file.saveConfig(loaded, interval));
    EXPECT_EQ(testing::readFile(path), utf8);
}

TEST_F(ChineseSystemTest, ConsoleOutputInGbkBecomesUtf8) {
    EXPECT_EQ(runConsoleCommand("echo 中文"), "中文\r\n");
}

}  // namespace
}  // namespace vardex
