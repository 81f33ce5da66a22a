// The process drop-downs over the real process list of Windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/process_picker.h"
#include "core/task.h"
#include "support/child_process_win.h"
#include "support/fake_user_messages.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace vardex::testing {
namespace {

const std::string kPathMessage =
    "注意：由于权限问题，路径获取失败！启动进程时需要完整路径，请手动补全！";

// Real processes: two copies of one program under a name of the test's own.
class RealProcessPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        name = "vdxed" + std::to_string(std::random_device{}() % 1000000) + ".exe";
        program = copySleeper(folder.path(), name);
    }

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
    std::filesystem::path program;
    std::unique_ptr<ProcessPlatform> platform = createSystemProcessPlatform();
    ProcessLookup lookup{*platform};
    FakeUserMessages messages;
    ProcessPicker picker{lookup, *platform, messages};
};

TEST_F(RealProcessPickerTest, TwoCopiesAreListedAndPicksResolveOrFail) {
    ChildProcess first;
    ChildProcess second;
    ASSERT_TRUE(first.start(program));
    ASSERT_TRUE(second.start(program));
    const ProcessSnapshot& items = picker.listProcesses();
    std::vector<std::int32_t> pids = own(items);
    ASSERT_EQ(pids.size(), 2u);
    EXPECT_GT(items.size(), 2u);  // this test program runs too
    std::sort(pids.begin(), pids.end());
    EXPECT_EQ(pids, (std::vector<std::int32_t>{std::min(first.pid(), second.pid()),
                                               std::max(first.pid(), second.pid())}));

    const auto start = static_cast<std::int32_t>(ActionKind::Start);
    EXPECT_EQ(picker.pickedText(start, first.pid()), utf8Of(program));
    EXPECT_TRUE(messages.infos.empty());

    // A process that ended after the list opened has no program file left to read.
    const std::int32_t ended = second.pid();
    second.terminate();
    EXPECT_EQ(picker.pickedText(start, ended), std::nullopt);
    EXPECT_EQ(messages.infos, std::vector<std::string>{kPathMessage});
}

}  // namespace
}  // namespace vardex::testing
