// The process drop-downs: filled from the snapshot when a list opens; a pick in a row that starts
// a program puts the program's full path into the box.
#include "app/process_picker.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "editor_fixture.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace vardex::testing {
namespace {

const std::string kPathMessage =
    "注意：由于权限问题，路径获取失败！启动进程时需要完整路径，请手动补全！";

class ProcessPickerTest : public EditorTest {
protected:
    ProcessPickerTest() {
        platform.add("zeta", 300);
        platform.add("alpha", 12);
        platform.add("alpha", 77);
    }
};

TEST_F(ProcessPickerTest, AListShowsTheProcessesOfTheMomentInTheSystemsOrder) {
    open(0);
    editor->setText(RowKind::Condition, 1, " r1 ");
    const ProcessSnapshot expected = {{"zeta", 300}, {"alpha", 12}, {"alpha", 77}};
    EXPECT_EQ(editor->openProcessList(), expected);
    // The cycle compares with the same snapshot.
    EXPECT_EQ(lookup.lastSnapshot(), expected);

    // Every opening takes the processes of the moment.
    platform.remove(12);
    platform.add("new", 5);
    const ProcessSnapshot later = {{"zeta", 300}, {"alpha", 77}, {"new", 5}};
    EXPECT_EQ(editor->openProcessList(), later);
    // Opening a list never changes what a box says.
    EXPECT_EQ(rows(RowKind::Condition)[0].text, " r1 ");
    EXPECT_TRUE(messages.infos.empty());
}

struct PickCase {
    const char* label;
    int kind;
    std::optional<std::string> imagePath;  // none: the path cannot be read
    std::optional<std::string> shown;      // none: the box keeps the picked name
    bool message;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const PickCase& c, std::ostream* os) {
    *os << c.label;
}

class ProcessPickTest : public ProcessPickerTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(ProcessPickTest, PickInActionRowTwo) {
    const PickCase& c = GetParam();
    if (c.imagePath) {
        platform.imagePaths[77] = *c.imagePath;
    }
    platform.imagePaths[12] = "/wrong/row/alpha";
    open(0);
    editor->clickRowButton(RowKind::Action, 1);
    // Row 1 would resolve nothing: a pick that read the wrong row shows it.
    editor->setChoice(RowKind::Action, 1, 1);
    editor->setChoice(RowKind::Action, 2, c.kind);
    // The box shows the picked item's name before the pick is handled.
    editor->setText(RowKind::Action, 2, "alpha");

    EXPECT_EQ(editor->pickActionProcess(2, 77), c.shown);

    EXPECT_EQ(rows(RowKind::Action)[1].text, c.shown.value_or("alpha"));
    EXPECT_EQ(rows(RowKind::Action)[0].text, "");
    EXPECT_EQ(messages.infos,
              c.message ? std::vector<std::string>{kPathMessage} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Picks, ProcessPickTest,
    ::testing::Values(
        PickCase{"StartTakesTheFullPath", 0, "/opt/alpha/alpha", "/opt/alpha/alpha", false},
        PickCase{"LowPrivilegeStartTakesTheTrimmedPath", 2, " /opt/a b/alpha\xE3\x80\x80",
                 "/opt/a b/alpha", false},
        PickCase{"WindowsFormOfPath", 0, "C:\\Tools\\alpha", "C:\\Tools\\alpha", false},
        PickCase{"EndKeepsTheName", 1, "/opt/alpha/alpha", std::nullopt, false},
        PickCase{"UnreadablePath", 0, std::nullopt, std::nullopt, true},
        PickCase{"BlankPath", 2, "  ", std::nullopt, true},
        PickCase{"PathWithoutSeparator", 0, "alpha", std::nullopt, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ProcessPickerTest, PicksInRowsThatAreNotThereDoNothing) {
    platform.imagePaths[77] = "/opt/alpha/alpha";
    open(0);
    for (std::int32_t row : {0, 2}) {
        EXPECT_EQ(editor->pickActionProcess(row, 77), std::nullopt) << row;
    }
    EXPECT_EQ(rows(RowKind::Action), std::vector<EditorRow>{EditorRow{}});
    EXPECT_TRUE(messages.infos.empty());
}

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
