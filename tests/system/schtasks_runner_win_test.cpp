// The scheduler's commands through the real console runner and cmd.exe. The sleeper program
// stands in for schtasks.exe: it prints the arguments it got and ends with the exit code it is
// given, which is all the logon switch looks at.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "support/child_process_win.h"
#include "support/files.h"
#include "system/schtasks_logon.h"

namespace vardex {
namespace {

// The command with the sleeper, printing its arguments, in place of schtasks.
std::string withStandIn(const std::string& command) {
    const std::size_t blank = command.find(' ');
    return "\"" + testing::utf8Of(testing::sleeperProgram()) + "\" --args" + command.substr(blank);
}

TEST(SchtasksThroughCmdTest, EachValueArrivesAsOneArgument) {
    struct Case {
        const char* user;
        const char* exePath;
        const char* program;  // what the scheduler is to run, as the /tr value holds it
    };
    const Case cases[] = {
        {"user1", "C:\\Tools\\tool.exe", "C:\\Tools\\tool.exe"},
        {"John Smith", "C:\\Program Files\\My Tools\\tool.exe",
         "\"C:\\Program Files\\My Tools\\tool.exe\""},
        {"a&b(1)", "C:\\Tom & Jerry\\tool.exe", "\"C:\\Tom & Jerry\\tool.exe\""},
        {"a\"b", "C:\\A&B\\tool.exe", "C:\\A&B\\tool.exe"},
        {"O'Brien", "C:\\it's (mine)\\tool.exe", "\"C:\\it's (mine)\\tool.exe\""},
        {"x|y", "C:\\a^b\\tool.exe", "C:\\a^b\\tool.exe"},
        {"user1", "C:\\100%\\tool.exe", "C:\\100%\\tool.exe"},
    };
    ::SetEnvironmentVariableW(L"VARDEX_SLEEPER_EXIT", nullptr);
    for (const Case& c : cases) {
        const std::string expected = "[/create]\n[/tn]\n[MyTolvaneAutoStart]\n[/ru]\n[" +
                                     std::string(c.user) +
                                     "]\n[/sc]\n[ONLOGON]\n[/RL]\n[HIGHEST]\n[/tr]\n[" +
                                     std::string(c.program) + " -autorun]\n";
        const ConsoleResult result =
            runConsoleCommandForResult(withStandIn(schtasksCreateCommand(c.user, c.exePath)));
        EXPECT_EQ(result.output, expected) << c.user << " " << c.exePath;
        EXPECT_EQ(result.exitCode, 0);
    }
}

TEST(SchtasksThroughCmdTest, TheExitCodeThroughCmdDecides) {
    SchtasksLogonBackend backend(
        [](const std::string& command) { return runConsoleCommandForResult(withStandIn(command)); },
        [] { return true; }, "user1", "C:\\Tools\\tool.exe");
    for (const auto& [code, success] : {std::pair{L"0", true}, std::pair{L"1", false}}) {
        ::SetEnvironmentVariableW(L"VARDEX_SLEEPER_EXIT", code);
        EXPECT_EQ(backend.registerAtLogon(), success);
        EXPECT_EQ(backend.unregisterAtLogon(), success);
    }
    ::SetEnvironmentVariableW(L"VARDEX_SLEEPER_EXIT", nullptr);
}

}  // namespace
}  // namespace vardex
