#include "system/schtasks_logon.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vardex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(SchtasksCommandTest, QueryAndDeleteTexts) {
    EXPECT_EQ(schtasksQueryCommand(), "schtasks /query /fo LIST /tn \"MyTolvaneAutoStart\"");
    EXPECT_EQ(schtasksDeleteCommand(), "schtasks /delete /F /tn \"MyTolvaneAutoStart\"");
}

TEST(SchtasksCommandTest, CreateTextQuotesOnlyTheProgram) {
    struct Case {
        const char* user;
        const char* exePath;
        const char* expected;
    };
    const Case cases[] = {
        {"user1", "C:\\Tools\\tool.exe",
         "schtasks.exe /create /tn \"MyTolvaneAutoStart\" /ru user1 /sc ONLOGON /RL HIGHEST "
         "/tr \"C:\\Tools\\tool.exe -autorun\""},
        // Blanks in the folder stay inside the one quoted value; a user name is not quoted.
        {"John Smith", "C:\\Program Files\\My Tools\\tool.exe",
         "schtasks.exe /create /tn \"MyTolvaneAutoStart\" /ru John Smith /sc ONLOGON /RL HIGHEST "
         "/tr \"C:\\Program Files\\My Tools\\tool.exe -autorun\""},
        {"user1", "C:\\tool.exe",
         "schtasks.exe /create /tn \"MyTolvaneAutoStart\" /ru user1 /sc ONLOGON /RL HIGHEST "
         "/tr \"C:\\tool.exe -autorun\""},
        {"用户", "D:\\游戏\\工具.exe",
         "schtasks.exe /create /tn \"MyTolvaneAutoStart\" /ru 用户 /sc ONLOGON /RL HIGHEST "
         "/tr \"D:\\游戏\\工具.exe -autorun\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(schtasksCreateCommand(c.user, c.exePath), c.expected) << c.exePath;
    }
}

TEST(SchtasksOutputTest, WordsAreSearchedCaseSensitively) {
    struct Case {
        const char* output;
        bool namesTask;
        bool success;
    };
    const Case cases[] = {
        {"", false, false},
        {"文件夹: \\\r\n主机名: PC\r\n任务名: \\MyTolvaneAutoStart\r\n", true, false},
        {"错误: 系统找不到指定的文件。\r\n", false, false},
        {"ERROR: The system cannot find the file specified.", false, false},
        {"task mytolvaneautostart", false, false},
        {"成功: 成功创建计划任务 \"MyTolvaneAutoStart\"。\r\n", true, true},
        {"成功: 计划的任务 \"MyTolvaneAutoStart\" 被成功删除。\r\n", true, true},
        // A tool that answers in another language counts as a failure.
        {"SUCCESS: The scheduled task \"MyTolvaneAutoStart\" has successfully been created.", true,
         false},
        {"错误: 拒绝访问。\r\n", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(schtasksOutputNamesTask(c.output), c.namesTask) << c.output;
        EXPECT_EQ(schtasksOutputReportsSuccess(c.output), c.success) << c.output;
    }
}

class SchtasksBackendTest : public ::testing::Test {
protected:
    std::vector<std::string> m_commands;
    std::string m_answer;
    bool m_admin = true;

    std::unique_ptr<LogonTaskSwitch> makeSwitch() {
        return std::make_unique<LogonTaskSwitch>(std::make_unique<SchtasksLogonBackend>(
            [this](const std::string& command) {
                m_commands.push_back(command);
                return m_answer;
            },
            [this] { return m_admin; }, "user1", "C:\\Tools\\tool.exe"));
    }
};

class RecordingView final : public LogonTaskView {
public:
    std::vector<std::string> events;
    void setChecked(bool checked) override { events.push_back(checked ? "on" : "off"); }
    void showMessage(std::string_view text) override { events.emplace_back(text); }
};

TEST_F(SchtasksBackendTest, QueryRunsTheQueryCommand) {
    auto logon = makeSwitch();
    m_answer = "任务名: \\MyTolvaneAutoStart\r\n";
    EXPECT_TRUE(logon->queryLogonTask());
    m_answer = "";
    EXPECT_FALSE(logon->queryLogonTask());
    EXPECT_THAT(m_commands, ElementsAre(schtasksQueryCommand(), schtasksQueryCommand()));
}

TEST_F(SchtasksBackendTest, TickRunsTheCreateCommand) {
    auto logon = makeSwitch();
    RecordingView view;
    m_answer = "成功: 成功创建计划任务 \"MyTolvaneAutoStart\"。";
    logon->applyLogonTask(true, view);
    EXPECT_THAT(m_commands, ElementsAre(schtasksCreateCommand("user1", "C:\\Tools\\tool.exe")));
    EXPECT_THAT(view.events, IsEmpty());
}

TEST_F(SchtasksBackendTest, FailedDeleteTicksTheBoxAgain) {
    auto logon = makeSwitch();
    RecordingView view;
    m_answer = "错误: 拒绝访问。";
    logon->applyLogonTask(false, view);
    EXPECT_THAT(m_commands, ElementsAre(schtasksDeleteCommand()));
    EXPECT_THAT(view.events, ElementsAre("on", std::string(kLogonFailedMessage)));
}

TEST_F(SchtasksBackendTest, WithoutAdministratorRightsNoCommandRuns) {
    auto logon = makeSwitch();
    RecordingView view;
    m_admin = false;
    logon->applyLogonTask(true, view);
    EXPECT_THAT(m_commands, IsEmpty());
    EXPECT_THAT(view.events, ElementsAre(std::string(kLogonNeedsRightsMessage), "off"));
}

}  // namespace
}  // namespace vardex
