// The console runner on Windows: cmd.exe through a pipe, against cmd's own commands and the
// sleeper program, which says, waits and ends as told.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <ostream>
#include <random>
#include <string>

#include "monitor/process_lookup.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "support/child_process_win.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace vardex {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::utf8Of;

// The sleeper, quoted, as the start of a command line.
std::string helper() {
    return "\"" + utf8Of(testing::sleeperProgram()) + "\"";
}

struct OutputCase {
    const char* name;
    std::string command;
    std::string expected;
    std::optional<int> exitCode;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}

class RunnerOutputTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(RunnerOutputTest, ReturnsWhatTheCommandWroteAndItsExitCode) {
    const ConsoleResult result = runConsoleCommandForResult(GetParam().command);
    EXPECT_EQ(result.output, GetParam().expected);
    EXPECT_EQ(result.exitCode, GetParam().exitCode);
    EXPECT_EQ(runConsoleCommand(GetParam().command), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cmd, RunnerOutputTest,
    ::testing::Values(OutputCase{"Nothing", "rem", "", 0},
                      OutputCase{"CmdsOwnEcho", "echo one& echo two", "one\r\ntwo\r\n", 0},
                      OutputCase{"ExitCode", "exit 3", "", 3},
                      OutputCase{"StdoutAndStderrInWrittenOrder",
                                 helper() + " --say a --err b --say c", "abc", 0},
                      OutputCase{"WrittenJustBeforeTheEnd", helper() + " --wait 200 --say last",
                                 "last", 0},
                      OutputCase{"SeveralChunksOverTime",
                                 helper() + " --say one --wait 200 --say two", "onetwo", 0},
                      // One write holds the zero byte; its text ends there, the next chunk counts.
                      OutputCase{"ZeroByteCutsItsChunkOnly",
                                 helper() + " --say ab\\0cd --wait 500 --say ef", "abef", 0},
                      // cmd.exe writes in the console's code page; é exists in every one of them.
                      OutputCase{"ConsoleCodePageBecomesUtf8", "echo café", "café\r\n", 0},
                      OutputCase{"CommandLinePassedUnchanged", helper() + " --args \"a b\" c\\\"d",
                                 "[a b]\n[c\"d]\n", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunnerTest, OutputLargerThanThePipeComesWholeAndInOrder) {
    std::string expected;
    for (int i = 1; i <= 100000; ++i) {
        expected += std::to_string(i) + "\n";
    }
    ASSERT_GT(expected.size(), 1u << 19);  // far beyond a pipe's buffer
    const std::string out = runConsoleCommand(helper() + " --count 100000");
    EXPECT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected);
}

TEST(RunnerTest, FailingCommandGivesItsErrorTextAndCode) {
    const ConsoleResult result = runConsoleCommandForResult("vardex-no-such-command-xyz");
    EXPECT_NE(result.output.find("vardex-no-such-command-xyz"), std::string::npos) << result.output;
    ASSERT_TRUE(result.exitCode);
    EXPECT_NE(*result.exitCode, 0);
}

TEST(RunnerTest, MissingInterpreterGivesEmptyTextAtOnce) {
    ConsoleRunSettings settings;
    settings.interpreter = "C:\\nonexistent\\vardex\\cmd.exe";
    const auto start = Clock::now();
    const ConsoleResult result = runConsoleCommandForResult("echo hi", {}, settings);
    EXPECT_EQ(result.output, "");
    EXPECT_FALSE(result.exitCode);
    EXPECT_LT(Clock::now() - start, 1s);
}

TEST(RunnerTest, PumpIsCalledWhileItWaits) {
    // A stand-in for a window's event loop: no gap between two calls may be long enough to freeze
    // the window.
    const auto start = Clock::now();
    int pumps = 0;
    auto last = start;
    Clock::duration longestGap{};
    const std::string out = runConsoleCommand(helper() + " --wait 500 --say done", [&] {
        const auto now = Clock::now();
        longestGap = std::max(longestGap, now - last);
        last = now;
        ++pumps;
    });
    EXPECT_EQ(out, "done");
    EXPECT_GT(pumps, 5);
    // A runner that stopped pumping would leave one gap as long as the command; a loaded machine
    // (tests run side by side on two cores) adds scheduling delays of up to about 100 ms itself.
    EXPECT_LT(longestGap, 250ms);
    std::cout << "pumps during a 0.5 s command: " << pumps << ", longest gap: "
              << std::chrono::duration_cast<std::chrono::microseconds>(longestGap).count()
              << " us\n";
}

// Without a pump the runner dispatches the thread's window messages itself: a window's timer
// fires during the wait, and a quit message is left for the caller's own loop.
TEST(RunnerTest, WindowMessagesAreDispatchedWhileItWaits) {
    static int ticks = 0;
    ticks = 0;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = [](HWND window, UINT message, WPARAM w, LPARAM l) -> LRESULT {
        if (message == WM_TIMER) {
            ++ticks;
        }
        return ::DefWindowProcW(window, message, w, l);
    };
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"VardexRunnerTestWindow";
    ::RegisterClassW(&windowClass);
    const HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0,
                                          HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    ::SetTimer(window, 1, 50, nullptr);
    ::PostQuitMessage(7);

    EXPECT_EQ(runConsoleCommand(helper() + " --wait 600 --say done"), "done");
    EXPECT_GE(ticks, 3);

    ::KillTimer(window, 1);
    ::DestroyWindow(window);
    MSG message;
    bool quit = false;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quit = message.wParam == 7;
        }
    }
    EXPECT_TRUE(quit) << "the quit message is there again after the run";
}

TEST(RunnerTest, NestedRunFinishesInsideTheOuterOne) {
    std::string inner;
    bool started = false;
    const std::string outer = runConsoleCommand(helper() + " --wait 300 --say outer", [&] {
        if (!started) {
            started = true;
            inner = runConsoleCommand(helper() + " --say inner --err -err");
        }
    });
    EXPECT_EQ(outer, "outer");
    EXPECT_EQ(inner, "inner-err");
}

TEST(RunnerTest, DoesNotWaitForWhatTheCommandLeftRunning) {
    const std::string name = "vdxleft" + std::to_string(std::random_device{}() % 1000000) + ".exe";
    testing::TempFolder dir("vardex-console");
    const fs::path program = testing::copySleeper(dir.path(), name);
    ::SetEnvironmentVariableW(L"VARDEX_SLEEPER_EXIT", nullptr);
    const auto start = Clock::now();
    EXPECT_EQ(runConsoleCommand("start \"\" \"" + utf8Of(program) + "\"& echo done"), "done\r\n");
    EXPECT_LT(Clock::now() - start, 3s);
    auto platform = createSystemProcessPlatform();
    ProcessLookup lookup(*platform);
    testing::ChildProcess left;
    ASSERT_TRUE(left.adopt(lookup.findProcessId(name))) << "the program the command started";
}

TEST(RunnerTest, TimeLimitEndsTheCommandAndAllItStarted) {
    const std::string name = "vdxlimit" + std::to_string(std::random_device{}() % 1000000) + ".exe";
    testing::TempFolder dir("vardex-console");
    const fs::path program = testing::copySleeper(dir.path(), name);
    ConsoleRunSettings settings;
    // Long enough for cmd.exe to start and say something on a busy machine.
    settings.timeLimit = 2s;
    const auto start = Clock::now();
    const ConsoleResult result = runConsoleCommandForResult(
        "echo early& \"" + utf8Of(program) + "\" --wait 30000", {}, settings);
    EXPECT_LT(Clock::now() - start, 8s);
    EXPECT_EQ(result.output, "early\r\n");
    EXPECT_FALSE(result.exitCode);
    auto platform = createSystemProcessPlatform();
    ProcessLookup lookup(*platform);
    EXPECT_EQ(lookup.findProcessId(name), 0) << "the program the command ran was ended with it";
}

}  // namespace
}  // namespace vardex
