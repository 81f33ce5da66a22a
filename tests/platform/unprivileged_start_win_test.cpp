// LowPrivilegeStart against the desktop shell: needs a desktop, so it runs with a display.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <vector>

#include "monitor/process_lookup.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/process_win.h"
#include "platform/user.h"
#include "support/child_process_win.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace fs = std::filesystem;

namespace vardex {
namespace {

using testing::ChildProcess;
using testing::copySleeper;
using testing::reportedFolder;
using testing::utf8Of;

struct TokenFacts {
    std::vector<unsigned char> user;  // the SID's bytes
    DWORD elevated = 2;
};

TokenFacts tokenFacts(DWORD processId) {
    TokenFacts facts;
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    HANDLE token = nullptr;
    if (process && ::OpenProcessToken(process, TOKEN_QUERY, &token)) {
        unsigned char buffer[256];
        DWORD size = 0;
        if (::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
            const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
            const auto* bytes = static_cast<const unsigned char*>(sid);
            facts.user.assign(bytes, bytes + ::GetLengthSid(sid));
        }
        TOKEN_ELEVATION elevation{};
        if (::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size)) {
            facts.elevated = elevation.TokenIsElevated;
        }
        ::CloseHandle(token);
    }
    if (process) {
        ::CloseHandle(process);
    }
    return facts;
}

TEST(UnprivilegedStartTest, TheProgramRunsWithTheDesktopShellsRights) {
    const DWORD shell = win::desktopShellProcessId();
    ASSERT_NE(shell, 0u) << "no desktop shell: this test needs a display";
    ::SetEnvironmentVariableW(L"VARDEX_SLEEPER_REPORT", L"1");
    ::SetEnvironmentVariableW(L"VARDEX_SLEEPER_EXIT", nullptr);
    testing::TempFolder dir("vardex-low");
    const fs::path folder = dir / pathFromUtf8("with blanks 中文");
    fs::create_directories(folder);
    const std::string name = "vdxlow" + std::to_string(std::random_device{}() % 1000000) + ".exe";
    const fs::path program = copySleeper(folder, name);

    auto platform = createSystemProcessPlatform();
    ProcessLookup lookup(*platform);
    ASSERT_TRUE(platform->startProcessUnprivileged(utf8Of(program), utf8Of(folder) + "\\"));
    const std::int32_t pid = lookup.findProcessId(name);
    ASSERT_GT(pid, 0);
    ChildProcess child;
    ASSERT_TRUE(child.adopt(pid));

    EXPECT_EQ(pathFromUtf8(platform->imagePath(pid)), program);
    std::string workDir;
    EXPECT_TRUE(
        testing::waitFor([&] { return !(workDir = reportedFolder(program, pid)).empty(); }));
    EXPECT_EQ(pathFromUtf8(workDir) / "", folder / "");
    // Elevated, the program gets the shell's token: its user and its elevation, not ours.
    const TokenFacts expected = tokenFacts(isElevated() ? shell : ::GetCurrentProcessId());
    const TokenFacts got = tokenFacts(static_cast<DWORD>(pid));
    EXPECT_FALSE(got.user.empty());
    EXPECT_EQ(got.user, expected.user);
    EXPECT_EQ(got.elevated, expected.elevated);
}

TEST(UnprivilegedStartTest, AMissingProgramIsAFailedStart) {
    ASSERT_NE(win::desktopShellProcessId(), 0u) << "no desktop shell: this test needs a display";
    testing::TempFolder dir("vardex-low");
    auto platform = createSystemProcessPlatform();
    EXPECT_FALSE(
        platform->startProcessUnprivileged(utf8Of(dir / "missing.exe"), utf8Of(dir.path())));
}

}  // namespace
}  // namespace vardex
