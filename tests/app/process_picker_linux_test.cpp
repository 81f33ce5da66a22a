// The process drop-downs over the real process list of Linux.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/process_picker.h"
#include "core/task.h"
#include "support/fake_user_messages.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace vardex::testing {
namespace {

const std::string kPathMessage =
    "注意：由于权限问题，路径获取失败！启动进程时需要完整路径，请手动补全！";

// Real processes: two copies of one program under a name of the test's own.
class RealProcessPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        name = "vdxed" + std::to_string(::getpid());
        program = (folder / name).string();
        std::filesystem::copy_file(VARDEX_TEST_SLEEPER, program);
    }

    void TearDown() override {
        for (pid_t pid : children) {
            ::kill(-pid, SIGKILL);  // a script's own children too
            ::waitpid(pid, nullptr, 0);
        }
    }

    // Runs the program at `path` in a process group of its own; `comm` is the name the kernel
    // gives it.
    pid_t spawn(const std::string& path, const std::string& comm) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
            ::execv(path.c_str(), argv);
            ::_exit(127);
        }
        children.push_back(pid);
        waitFor([&] { return readFile("/proc/" + std::to_string(pid) + "/comm") == comm + "\n"; });
        return pid;
    }
    pid_t spawn() { return spawn(program, name); }

    // The processes with the test's name, in the list's order.
    std::vector<std::int32_t> own(const ProcessSnapshot& items) const {
        std::vector<std::int32_t> found;
        for (const SnapshotEntry& item : items) {
            if (item.exeName == name) {
                found.push_back(item.processId);
            }
        }
        return found;
    }

    TempFolder folder;
    std::string name;
    std::string program;
    std::vector<pid_t> children;
    std::unique_ptr<ProcessPlatform> platform = createSystemProcessPlatform();
    ProcessLookup lookup{*platform};
    FakeUserMessages messages;
    ProcessPicker picker{lookup, *platform, messages};
};

TEST_F(RealProcessPickerTest, TwoCopiesAreListedAndPicksResolveOrFail) {
    const pid_t first = spawn();
    const pid_t second = spawn();
    const ProcessSnapshot& items = picker.listProcesses();
    std::vector<std::int32_t> pids = own(items);
    ASSERT_EQ(pids.size(), 2u);
    EXPECT_GT(items.size(), 2u);  // this test program runs too
    std::sort(pids.begin(), pids.end());
    EXPECT_EQ(pids, (std::vector<std::int32_t>{std::min(first, second), std::max(first, second)}));

    const auto start = static_cast<std::int32_t>(ActionKind::Start);
    EXPECT_EQ(picker.pickedText(start, first), program);
    EXPECT_TRUE(messages.infos.empty());

    // A process that ended after the list opened has no program file left to read.
    ::kill(second, SIGKILL);
    ::waitpid(second, nullptr, 0);
    EXPECT_EQ(picker.pickedText(start, second), std::nullopt);
    EXPECT_EQ(messages.infos, std::vector<std::string>{kPathMessage});
}

TEST_F(RealProcessPickerTest, PickingAScriptFillsInTheScriptNotItsInterpreter) {
    const std::string scriptName = "vdx_picked_script_" + std::to_string(::getpid()) + ".sh";
    const std::string script = (folder / scriptName).string();
    writeFile(script, "#!/bin/sh\nsleep 300\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const pid_t pid = spawn(script, scriptName.substr(0, 15));
    const ProcessSnapshot& items = picker.listProcesses();
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [&](const SnapshotEntry& item) {
        return item.processId == pid && item.exeName == scriptName;
    }));
    for (const ActionKind kind : {ActionKind::Start, ActionKind::LowPrivilegeStart}) {
        EXPECT_EQ(picker.pickedText(static_cast<std::int32_t>(kind), pid), script);
    }
    EXPECT_TRUE(messages.infos.empty());
}

}  // namespace
}  // namespace vardex::testing
