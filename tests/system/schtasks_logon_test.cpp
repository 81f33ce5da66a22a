#include "system/schtasks_logon.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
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

TEST(SchtasksCommandTest, CreateTextForPlainNamesAndPaths) {
    struct Case {
        const char* user;
        const char* exePath;
        const char* expected;
    };
    const Case cases[] = {
        {"user1", "C:\\Tools\\tool.exe",
         "schtasks.exe /create /tn \"MyTolvaneAutoStart\" /ru user1 /sc ONLOGON /RL HIGHEST "
         "/tr \"C:\\Tools\\tool.exe -autorun\""},
        {"user1", "C:\\tool.exe",
         "schtasks.exe /create /tn \"MyTolvaneAutoStart\" /ru user1 /sc ONLOGON /RL HIGHEST "
         "/tr \"C:\\tool.exe -autorun\""},
        {"用户", "D:\\游戏\\工具.exe",
         "schtasks.exe /create /tn \"MyTolvaneAutoStart\" /ru 用户 /sc ONLOGON /RL HIGHEST "
         "/tr \"D:\\游戏\\工具.exe -autorun\""},
        // Inside the quotes of /tr, cmd.exe takes & as text.
        {"user1", "C:\\A&B\\tool.exe",
         "schtasks.exe /create /tn \"MyTolvaneAutoStart\" /ru user1 /sc ONLOGON /RL HIGHEST "
         "/tr \"C:\\A&B\\tool.exe -autorun\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(schtasksCreateCommand(c.user, c.exePath), c.expected) << c.exePath;
    }
}

// Each value must reach schtasks as one argument, through cmd.exe and then the C runtime's rules.
TEST(SchtasksCommandTest, CreateTextQuotesWhatWouldOtherwiseSplit) {
    struct Case {
        const char* user;
        const char* exePath;
        const char* ru;  // what follows /ru
        const char* tr;  // what follows /tr
    };
    const Case cases[] = {
        {"John Smith", "C:\\Tools\\tool.exe", R"("John Smith")", R"("C:\Tools\tool.exe -autorun")"},
        // Unquoted, the scheduler would run "C:\Program".
        {"user1", "C:\\Program Files\\My Tools\\tool.exe", "user1",
         R"("\"C:\Program Files\My Tools\tool.exe\" -autorun")"},
        {"a\"b", "C:\\Tools\\tool.exe", R"("a\"b")", R"("C:\Tools\tool.exe -autorun")"},
        {"tab\tuser", "C:\\Tools\\tool.exe", "\"tab\tuser\"", R"("C:\Tools\tool.exe -autorun")"},
        // cmd.exe takes the path between the escaped quotes for unquoted text: its & is escaped.
        {"user1", "C:\\Tom & Jerry\\tool.exe", "user1",
         R"("\"C:\Tom ^& Jerry\tool.exe\" -autorun")"},
        {"a&b(1)", "C:\\Tools\\tool.exe", "a^&b^(1^)", R"("C:\Tools\tool.exe -autorun")"},
        {"100%", "C:\\My 100%\\tool.exe", "100^%", R"("\"C:\My 100^%\tool.exe\" -autorun")"},
    };
    for (const Case& c : cases) {
        const std::string expected = "schtasks.exe /create /tn \"MyTolvaneAutoStart\" /ru " +
                                     std::string(c.ru) + " /sc ONLOGON /RL HIGHEST /tr " + c.tr;
        EXPECT_EQ(schtasksCreateCommand(c.user, c.exePath), expected) << c.user << " " << c.exePath;
    }
}

TEST(SchtasksOutputTest, TaskNameIsSearchedCaseSensitively) {
    struct Case {
        const char* output;
        bool namesTask;
    };
    const Case cases[] = {
        {"", false},
        {"文件夹: \\\r\n主机名: PC\r\n任务名: \\MyTolvaneAutoStart\r\n", true},
        {"TaskName: \\MyTolvaneAutoStart\r\n", true},
        {"错误: 系统找不到指定的文件。\r\n", false},
        {"task mytolvaneautostart", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(schtasksOutputNamesTask(c.output), c.namesTask) << c.output;
    }
}

class SchtasksBackendTest : public ::testing::Test {
protected:
    std::vector<std::string> m_commands;
    ConsoleResult m_answer;
    bool m_admin = true;
    std::string m_user = "user1";

    std::unique_ptr<LogonTaskSwitch> makeSwitch() {
        return std::make_unique<LogonTaskSwitch>(std::make_unique<SchtasksLogonBackend>(
            [this](const std::string& command) {
                m_commands.push_back(command);
                return m_answer;
            },
            [this] { return m_admin; }, m_user, "C:\\Tools\\tool.exe"));
    }
};

class RecordingView final : public LogonTaskView {
public:
    std::vector<std::string> events;
    void setChecked(bool checked) override { events.push_back(checked ? "on" : "off"); }
    void showMessage(std::string_view text) override { events.emplace_back(text); }
};

TEST_F(SchtasksBackendTest, QueryNeedsSuccessAndTheTaskName) {
    struct Case {
        ConsoleResult answer;
        bool registered;
    };
    const Case cases[] = {
        {{"任务名: \\MyTolvaneAutoStart\r\n", 0}, true},
        {{"TaskName: \\MyTolvaneAutoStart\r\n", 0}, true},
        {{"", 0}, false},             // a scheduler that lists nothing
        {{"", std::nullopt}, false},  // schtasks could not be started
        // An error that happens to repeat the name is still an error.
        {{"ERROR: The task \"MyTolvaneAutoStart\" does not exist.\r\n", 1}, false},
    };
    for (const Case& c : cases) {
        auto logon = makeSwitch();
        m_answer = c.answer;
        EXPECT_EQ(logon->queryLogonTask(), c.registered) << c.answer.output;
    }
    EXPECT_EQ(m_commands, std::vector<std::string>(std::size(cases), schtasksQueryCommand()));
}

// Success is schtasks' exit code, whatever language its output is in.
TEST_F(SchtasksBackendTest, ClicksSucceedByTheExitCodeAlone) {
    struct Case {
        bool tick;
        ConsoleResult answer;
        std::vector<std::string> events;
    };
    const std::string failed(kLogonFailedMessage);
    const Case cases[] = {
        {true, {"成功: 成功创建计划任务 \"MyTolvaneAutoStart\"。\r\n", 0}, {}},
        {true,
         {"SUCCESS: The scheduled task \"MyTolvaneAutoStart\" has successfully been created.", 0},
         {}},
        {true, {"", 0}, {}},
        {true, {"错误: 拒绝访问。\r\n", 1}, {"off", failed}},
        // Words of success do not count when the exit code says otherwise.
        {true, {"成功", 1}, {"off", failed}},
        {true, {"", std::nullopt}, {"off", failed}},
        {false,
         {"SUCCESS: The scheduled task \"MyTolvaneAutoStart\" was successfully deleted.", 0},
         {}},
        {false, {"错误: 拒绝访问。", 1}, {"on", failed}},
    };
    for (const Case& c : cases) {
        m_commands.clear();
        auto logon = makeSwitch();
        RecordingView view;
        m_answer = c.answer;
        logon->applyLogonTask(c.tick, view);
        EXPECT_THAT(m_commands,
                    ElementsAre(c.tick ? schtasksCreateCommand("user1", "C:\\Tools\\tool.exe")
                                       : schtasksDeleteCommand()))
            << c.answer.output;
        EXPECT_EQ(view.events, c.events) << c.answer.output;
    }
}

TEST_F(SchtasksBackendTest, WithoutAdministratorRightsNoCommandRuns) {
    auto logon = makeSwitch();
    RecordingView view;
    m_admin = false;
    logon->applyLogonTask(true, view);
    EXPECT_THAT(m_commands, IsEmpty());
    EXPECT_THAT(view.events, ElementsAre(std::string(kLogonNeedsRightsMessage), "off"));
}

// An empty /ru would make a task that runs as the system itself.
TEST_F(SchtasksBackendTest, WithoutAUserNameNoTaskIsMade) {
    m_user = "";
    auto logon = makeSwitch();
    RecordingView view;
    m_answer = {"", 0};
    logon->applyLogonTask(true, view);
    EXPECT_THAT(m_commands, IsEmpty());
    EXPECT_THAT(view.events, ElementsAre("off", std::string(kLogonFailedMessage)));
}

}  // namespace
}  // namespace vardex
