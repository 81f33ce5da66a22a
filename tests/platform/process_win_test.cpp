// The Windows process layer against real processes: copies of a tiny sleeper program under unique
// names, started and ended by the tests.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <thread>
#include <vector>

#include "monitor/process_actions.h"
#include "monitor/process_lookup.h"
#include "monitor/status_texts.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/process_win.h"
#include "platform/user.h"
#include "support/child_process_win.h"
#include "support/files.h"
#include "support/stderr_capture.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace fs = std::filesystem;

namespace vardex {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::copySleeper;
using testing::reportedFolder;
using testing::utf8Of;
using testing::waitFor;

class WindowsProcessPlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        unique = std::to_string(std::random_device{}() % 1000000);
        ::SetEnvironmentVariableW(L"VARDEX_SLEEPER_EXIT", nullptr);
        ::SetEnvironmentVariableW(L"VARDEX_SLEEPER_REPORT", L"1");
    }

    ChildProcess spawn(const fs::path& program) {
        ChildProcess child;
        EXPECT_TRUE(child.start(program)) << utf8Of(program);
        return child;
    }

    bool snapshotHas(const std::string& name, std::int32_t pid) const {
        return std::any_of(
            lookup.lastSnapshot().begin(), lookup.lastSnapshot().end(),
            [&](const SnapshotEntry& e) { return e.exeName == name && e.processId == pid; });
    }

    testing::TempFolder dir{"vardex-proc"};
    std::string unique;
    std::unique_ptr<ProcessPlatform> platform = createSystemProcessPlatform();
    ProcessLookup lookup{*platform};
    ProcessActions actions{lookup, *platform};
};

TEST_F(WindowsProcessPlatformTest, SnapshotSeesProcessesComeAndGo) {
    const std::string name = "vdxsnap" + unique + ".exe";
    // Tests running beside this one start and end processes too: a look that finds nothing
    // changed must come within a few tries, not necessarily at the first.
    lookup.takeSnapshot();
    bool sawNoChange = false;
    for (int attempt = 0; attempt < 100 && !sawNoChange; ++attempt) {
        sawNoChange = !lookup.takeSnapshot();
        if (!sawNoChange) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    EXPECT_TRUE(sawNoChange);
    ChildProcess child = spawn(copySleeper(dir.path(), name));
    const std::int32_t pid = child.pid();
    EXPECT_TRUE(lookup.takeSnapshot());
    EXPECT_TRUE(snapshotHas(name, pid));

    child.terminate();
    EXPECT_TRUE(lookup.takeSnapshot());
    EXPECT_FALSE(snapshotHas(name, pid));
}

TEST_F(WindowsProcessPlatformTest, NamesComeOutAsTheSystemReportsThem) {
    const std::string names[] = {
        "vardex_a_rather_long_process_name_" + unique + ".exe",
        "进程测试" + unique + ".exe",
        "my tool " + unique + ".exe",
        "MixedCase" + unique + ".EXE",
    };
    std::vector<ChildProcess> children;
    for (const std::string& name : names) {
        const fs::path program = copySleeper(dir.path(), name);
        children.push_back(spawn(program));
        const std::int32_t pid = children.back().pid();
        lookup.takeSnapshot();
        EXPECT_TRUE(snapshotHas(name, pid)) << name;
        std::string query = name;
        EXPECT_TRUE(lookup.isProcessRunning(query)) << name;
        EXPECT_EQ(lookup.findProcessId(name), pid) << name;
        EXPECT_EQ(pathFromUtf8(platform->imagePath(pid)), program) << name;
    }
}

TEST_F(WindowsProcessPlatformTest, FirstOfTwoCopiesIsFoundAndEnded) {
    const fs::path program = copySleeper(dir.path(), "vdxtwin" + unique + ".exe");
    ChildProcess a = spawn(program);
    ChildProcess b = spawn(program);
    const std::int32_t first = lookup.findProcessId("VDXTWIN" + unique + ".EXE");
    std::int32_t enumeratedFirst = 0;
    for (const ProcessInfo& p : platform->enumerateProcesses()) {
        if (p.processId == a.pid() || p.processId == b.pid()) {
            enumeratedFirst = p.processId;
            break;
        }
    }
    ASSERT_NE(first, 0);
    EXPECT_EQ(first, enumeratedFirst);

    EXPECT_TRUE(actions.endProcessByName("vdxtwin" + unique + ".exe"));
    ChildProcess& ended = first == a.pid() ? a : b;
    ChildProcess& other = first == a.pid() ? b : a;
    EXPECT_TRUE(ended.waitEnded(5s));
    EXPECT_TRUE(other.running());
}

TEST_F(WindowsProcessPlatformTest, EndRefusesAProcessThatIsNoLongerTheOneLookedUp) {
    const std::string name = "vdxend" + unique + ".exe";
    ChildProcess child = spawn(copySleeper(dir.path(), name));
    const auto target = lookup.findProcess(name);
    ASSERT_TRUE(target);
    ASSERT_NE(target->startTime, 0u);

    // Same identifier, another creation time: a successor that got the identifier again.
    ProcessInfo successor = *target;
    successor.startTime += 1;
    EXPECT_FALSE(platform->terminateProcess(successor));
    EXPECT_TRUE(child.running());

    // Same process, but another program than the one looked up.
    ProcessInfo otherProgram = *target;
    otherProgram.exeName = "vdxother" + unique + ".exe";
    EXPECT_FALSE(platform->terminateProcess(otherProgram));
    EXPECT_TRUE(child.running());

    // The target ended between the lookup and the end; the system may still hand out a handle
    // to it while the test holds one.
    child.terminate();
    EXPECT_FALSE(platform->terminateProcess(*target));
    EXPECT_FALSE(actions.endProcessByName(name));
}

// Identifiers of ended processes are handed out again: a process that got the identifier of the
// one looked up must survive an End meant for its predecessor.
TEST_F(WindowsProcessPlatformTest, ASuccessorIsNeverEnded) {
    const std::string name = "vdxreuse" + unique + ".exe";
    const fs::path program = copySleeper(dir.path(), name);
    auto target = [&] {
        ChildProcess first = spawn(program);
        return lookup.findProcess(name);
    }();  // ended here
    ASSERT_TRUE(target);
    // Started and ended until one gets the identifier (wine: some hundreds of starts).
    ChildProcess successor;
    int starts = 0;
    while (starts < 3000 && successor.pid() != target->processId) {
        ASSERT_TRUE(successor.start(program));
        ++starts;
    }
    if (successor.pid() != target->processId) {
        GTEST_SKIP() << "the system gave identifier " << target->processId << " to no new process";
    }
    std::cout << "identifier " << target->processId << " came back after " << starts << " starts\n";
    EXPECT_FALSE(platform->terminateProcess(*target));
    EXPECT_TRUE(successor.running());
}

TEST_F(WindowsProcessPlatformTest, SnapshotLeavesOutOnlyTheIdleAndSystemProcesses) {
    const auto all = platform->enumerateProcesses();
    ASSERT_FALSE(all.empty());
    for (const ProcessInfo& p : all) {
        EXPECT_EQ(p.kernelThread, p.processId == 0 || p.processId == 4) << p.exeName;
        EXPECT_FALSE(p.zombie) << p.exeName;
    }
    lookup.takeSnapshot();
    for (const SnapshotEntry& e : lookup.lastSnapshot()) {
        EXPECT_GT(e.processId, 4) << e.exeName;
    }
}

TEST_F(WindowsProcessPlatformTest, StartRunsTheProgramInItsFolder) {
    struct Case {
        std::string folder;  // under the test's folder; empty: the folder itself
        bool trailingSeparator;
    };
    const Case cases[] = {
        {"", false},
        {"with blanks " + unique, true},
        {"中文 目录" + unique, false},
    };
    for (const Case& c : cases) {
        const fs::path folder = c.folder.empty() ? dir.path() : dir.path() / pathFromUtf8(c.folder);
        fs::create_directories(folder);
        const std::string name = "vdxstart" + unique + ".exe";
        const fs::path program = copySleeper(folder, name);
        std::string targetPath = utf8Of(folder);
        if (c.trailingSeparator) {
            targetPath += '\\';
        }
        Task task;
        task.enabled = true;
        task.actions = {{name, targetPath, ActionKind::Start, ""}};
        EXPECT_TRUE(actions.runActions(task));
        EXPECT_EQ(task.actions[0].statusText, status::kStartSucceeded) << c.folder;

        const std::int32_t pid = lookup.findProcessId(name);
        ASSERT_GT(pid, 0) << c.folder;
        ChildProcess startedProcess;  // ended when the case is done
        ASSERT_TRUE(startedProcess.adopt(pid));
        EXPECT_EQ(pathFromUtf8(platform->imagePath(pid)), program);
        std::string workDir;
        EXPECT_TRUE(waitFor([&] { return !(workDir = reportedFolder(program, pid)).empty(); }));
        // The folder as the system writes it: without the trailing separator.
        EXPECT_EQ(pathFromUtf8(workDir) / "", folder / "") << c.folder;
    }
}

TEST_F(WindowsProcessPlatformTest, StartsThatCannotHappenFailAndSayWhy) {
    const fs::path notAProgram = dir / "plain.exe";
    std::ofstream(notAProgram) << "not a program";
    const fs::path program = copySleeper(dir.path(), "vdxnope" + unique + ".exe");
    struct Case {
        fs::path path;
        fs::path workDir;
    };
    const Case cases[] = {
        {dir / "missing.exe", dir.path()},
        {notAProgram, dir.path()},
        {dir.path(), {}},                   // a folder
        {program, dir / "no-such-folder"},  // working folder missing
        {{}, {}},
    };
    for (const Case& c : cases) {
        const testing::StderrCapture stderrText;
        EXPECT_EQ(platform->startProcess(utf8Of(c.path), utf8Of(c.workDir)), 0) << utf8Of(c.path);
        // One line: what was to start, then the system's reason.
        const std::string said = stderrText.text();
        const std::string start = "vardex: cannot start " + utf8Of(c.path) + ": ";
        EXPECT_EQ(said.substr(0, start.size()), start) << said;
        EXPECT_GT(said.size(), start.size() + 1) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    }
    Task task;
    task.actions = {{"missing.exe", utf8Of(dir.path()), ActionKind::Start, ""}};
    actions.runActions(task);
    EXPECT_EQ(task.actions[0].statusText, status::kStartFailed);
}

// Elevated, a plain start would hand the program this program's rights: without the desktop
// shell's token nothing is started at all.
TEST_F(WindowsProcessPlatformTest, LowPrivilegeStartWithoutADesktopShellStartsNothing) {
    if (!isElevated() || win::desktopShellProcessId() != 0) {
        GTEST_SKIP() << "needs an elevated program without a desktop shell";
    }
    const std::string name = "vdxlow" + unique + ".exe";
    const fs::path program = copySleeper(dir.path(), name);
    EXPECT_FALSE(platform->startProcessUnprivileged(utf8Of(program), utf8Of(dir.path())));
    Task task;
    task.actions = {{name, utf8Of(dir.path()), ActionKind::LowPrivilegeStart, ""}};
    actions.runActions(task);
    EXPECT_EQ(task.actions[0].statusText, status::kStartFailed);
    std::string query = name;
    EXPECT_FALSE(lookup.isProcessRunning(query));
}

TEST_F(WindowsProcessPlatformTest, ImagePaths) {
    EXPECT_EQ(platform->imagePath(0), "");
    EXPECT_EQ(platform->imagePath(-1), "");
    // The system process has no program file: its folder is the system folder.
    const std::string system = platform->imagePath(4);
    ASSERT_FALSE(system.empty());
    EXPECT_EQ(system.back(), '\\');
    EXPECT_TRUE(fs::is_directory(pathFromUtf8(system))) << system;
    // This test program, by the path the system started it from.
    EXPECT_EQ(pathFromUtf8(platform->imagePath(static_cast<std::int32_t>(::GetCurrentProcessId()))),
              pathFromUtf8(executablePath()));
    // A process that has ended has no program file any more, also while somebody still holds a
    // handle to it (here the test, which started it).
    testing::ChildProcess ended;
    ::SetEnvironmentVariableW(L"VARDEX_SLEEPER_EXIT", L"0");
    const bool started = ended.start(testing::sleeperProgram());
    ::SetEnvironmentVariableW(L"VARDEX_SLEEPER_EXIT", nullptr);
    ASSERT_TRUE(started);
    ASSERT_TRUE(ended.waitEnded(std::chrono::seconds(5)));
    EXPECT_EQ(platform->imagePath(ended.pid()), "");
}

TEST(ModulePathTest, NativeFormsBecomeUsablePaths) {
    struct Case {
        const char* raw;
        std::optional<std::string_view> systemRoot;
        const char* expected;
    };
    const Case cases[] = {
        {"\\SystemRoot\\System32\\smss.exe", "C:\\Windows", "C:\\Windows\\System32\\smss.exe"},
        {"\\SystemRoot\\System32\\smss.exe", std::nullopt, "\\System32\\smss.exe"},
        {"\\systemroot\\x.exe", "C:\\Windows", "\\systemroot\\x.exe"},  // letter case counts
        {"\\??\\C:\\Tools\\a.exe", "C:\\Windows", "C:\\Tools\\a.exe"},
        {"C:\\Tools\\a.exe", "C:\\Windows", "C:\\Tools\\a.exe"},
        {"\\??\\D:\\游戏\\a.exe", std::nullopt, "D:\\游戏\\a.exe"},
        {"", "C:\\Windows", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win::rewriteModulePath(c.raw, c.systemRoot), c.expected) << c.raw;
    }
}

}  // namespace
}  // namespace vardex
