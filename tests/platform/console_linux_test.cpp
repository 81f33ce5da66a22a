#include "platform/console.h"

#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <iostream>
#include <optional>
#include <string>

#include "support/process_state.h"
#include "support/stderr_capture.h"
#include "support/wait.h"

namespace vardex {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct OutputCase {
    const char* name;
    const char* command;
    std::string expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}

class RunnerOutputTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(RunnerOutputTest, ReturnsWhatTheCommandWrote) {
    EXPECT_EQ(runConsoleCommand(GetParam().command), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shell, RunnerOutputTest,
    ::testing::Values(
        OutputCase{"Nothing", "true", ""},
        OutputCase{"StdoutAndStderrInWrittenOrder", "echo a; echo b >&2; echo c", "a\nb\nc\n"},
        OutputCase{"WrittenJustBeforeTheEnd", "sleep 0.2; printf last", "last"},
        OutputCase{"SeveralChunksOverTime", "printf one; sleep 0.2; printf two", "onetwo"},
        // The first write is one chunk; its text ends at the zero byte, the next chunk counts.
        OutputCase{"ZeroByteCutsItsChunkOnly", "printf 'ab\\000cd'; sleep 0.5; printf ef", "abef"},
        OutputCase{"BytesAboveAsciiUnchanged", "printf '\\344\\270\\255\\346\\226\\207'",
                   "\xE4\xB8\xAD\xE6\x96\x87"},
        OutputCase{"CommandLinePassedUnchanged", "printf '%s|' \"a b\" 'c\"d'", "a b|c\"d|"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunnerTest, OutputLargerThanThePipeComesWholeAndInOrder) {
    std::string expected;
    for (int i = 1; i <= 200000; ++i) {
        expected += std::to_string(i) + "\n";
    }
    ASSERT_GT(expected.size(), 1u << 20);  // well beyond a pipe's 64 KiB
    const std::string out = runConsoleCommand("seq 1 200000");
    EXPECT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected);
}

TEST(RunnerTest, FailingCommandGivesItsErrorText) {
    const std::string out = runConsoleCommand("vardex-no-such-command-xyz");
    EXPECT_NE(out.find("vardex-no-such-command-xyz"), std::string::npos) << out;
}

TEST(RunnerTest, MissingInterpreterGivesEmptyTextAtOnceAndSaysWhy) {
    ConsoleRunSettings settings;
    settings.interpreter = "/nonexistent/vardex/sh";
    const testing::StderrCapture stderrText;
    const auto start = Clock::now();
    EXPECT_EQ(runConsoleCommand("echo hi", {}, settings), "");
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(stderrText.text(),
              "vardex: cannot run /nonexistent/vardex/sh: No such file or directory\n");
}

TEST(RunnerTest, EventsAreDispatchedWhileItWaits) {
    // A stand-in for the window's event loop: a timer due 100 ms into the wait must fire inside
    // it, and no gap between two dispatches may be long enough to freeze the window.
    const auto start = Clock::now();
    const auto timerDue = start + 100ms;
    bool timerFired = false;
    int pumps = 0;
    auto last = start;
    Clock::duration longestGap{};
    const std::string out = runConsoleCommand("sleep 0.5; echo done", [&] {
        const auto now = Clock::now();
        longestGap = std::max(longestGap, now - last);
        last = now;
        ++pumps;
        if (!timerFired && now >= timerDue) {
            timerFired = true;
        }
    });
    EXPECT_EQ(out, "done\n");
    EXPECT_TRUE(timerFired);
    // A runner that stopped pumping would leave one gap as long as the command; a loaded machine
    // (tests run side by side on two cores) adds scheduling delays of up to about 100 ms itself.
    EXPECT_LT(longestGap, 250ms);
    std::cout << "pumps during a 0.5 s command: " << pumps << ", longest gap: "
              << std::chrono::duration_cast<std::chrono::microseconds>(longestGap).count()
              << " us\n";
}

TEST(RunnerTest, NestedRunFinishesInsideTheOuterOne) {
    std::string inner;
    bool started = false;
    const std::string outer = runConsoleCommand("sleep 0.3; echo outer", [&] {
        if (!started) {
            started = true;
            inner = runConsoleCommand("echo inner; echo inner-err >&2");
        }
    });
    EXPECT_EQ(outer, "outer\n");
    EXPECT_EQ(inner, "inner\ninner-err\n");
}

TEST(RunnerTest, DoesNotWaitForWhatTheCommandLeftRunning) {
    // The background sleep keeps the pipe's write end open long after the shell has ended.
    const auto start = Clock::now();
    EXPECT_EQ(runConsoleCommand("(sleep 5 &); echo done"), "done\n");
    EXPECT_LT(Clock::now() - start, 3s);
}

bool isGoneOrZombie(long pid) {
    const char state = testing::processState(pid);
    return state == '\0' || state == 'Z';
}

TEST(RunnerTest, TimeLimitEndsTheCommandAndAllItStarted) {
    ConsoleRunSettings settings;
    settings.timeLimit = 300ms;
    const auto start = Clock::now();
    const std::string out = runConsoleCommand("echo $$; sleep 30 & echo $!; wait", {}, settings);
    EXPECT_LT(Clock::now() - start, 5s);

    std::size_t newline = out.find('\n');
    ASSERT_NE(newline, std::string::npos) << out;
    const long shellPid = std::stol(out.substr(0, newline));
    const long sleepPid = std::stol(out.substr(newline + 1));
    // The shell was reaped by the runner; the sleep, killed with it, is at most a zombie
    // waiting for its new parent.
    EXPECT_TRUE(isGoneOrZombie(shellPid));
    EXPECT_TRUE(testing::waitFor([&] { return isGoneOrZombie(sleepPid); }, 2s));
}

TEST(RunnerTest, ExitCodeIsTheCommandsOwn) {
    ConsoleRunSettings missing;
    missing.interpreter = "/nonexistent/vardex/sh";
    ConsoleRunSettings short_;
    short_.timeLimit = 200ms;
    struct Case {
        const char* command;
        ConsoleRunSettings settings;
        std::optional<int> exitCode;
        std::string output;
    };
    const Case cases[] = {
        {"true", {}, 0, ""},
        {"echo out; exit 3", {}, 3, "out\n"},
        {"vardex-no-such-command-xyz 2>/dev/null", {}, 127, ""},
        {"kill -9 $$", {}, std::nullopt, ""},  // ended by a signal: no exit code
        {"echo hi", missing, std::nullopt, ""},
        {"echo early; sleep 10", short_, std::nullopt, "early\n"},  // killed at the time limit
    };
    for (const Case& c : cases) {
        const ConsoleResult result = runConsoleCommandForResult(c.command, {}, c.settings);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.command;
        EXPECT_EQ(result.output, c.output) << c.command;
    }
}

TEST(RunnerTest, OutputChunkEndsAtItsFirstZeroByte) {
    std::string out = "x";
    appendOutputChunk(out, std::string_view("ab\0cd", 5));
    appendOutputChunk(out, std::string_view("\0z", 2));
    appendOutputChunk(out, "ef");
    EXPECT_EQ(out, "xabef");
}

TEST(RunnerTest, WindowsInterpreterFollowsTheSystemFamily) {
    struct Case {
        long platformId;
        int family;
        std::string_view prefix;
    };
    for (const Case& c :
         {Case{2, 3, "cmd.exe /c "}, Case{1, 2, "command.com /c "}, Case{0, 1, "command.com /c "},
          Case{3, 0, "command.com /c "}, Case{-1, 0, "command.com /c "}}) {
        EXPECT_EQ(osFamilyFromPlatformId(c.platformId), c.family) << c.platformId;
        EXPECT_EQ(interpreterPrefix(osFamilyFromPlatformId(c.platformId)), c.prefix)
            << c.platformId;
    }
}

}  // namespace
}  // namespace vardex
