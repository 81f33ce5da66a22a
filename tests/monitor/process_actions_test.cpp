#include "monitor/process_actions.h"

#include <gtest/gtest.h>

#include <ostream>

#include "monitor/status_texts.h"
#include "support/fake_process_platform.h"

namespace vardex {
namespace {

using testing::FakeProcessPlatform;

class ProcessActionsTest : public ::testing::Test {
protected:
    static Task taskWith(std::vector<Action> actions) {
        Task t;
        t.enabled = true;
        t.actions = std::move(actions);
        return t;
    }

    FakeProcessPlatform platform;
    // The outcomes are the same on every system; names are shown lower-cased as on Windows.
    ProcessLookup lookup{platform, NameSpelling::Lowered};
    ProcessActions actions{lookup, platform};
};

struct ActionCase {
    const char* label;
    ActionKind kind;
    bool targetRunning;
    bool platformFails;
    std::string_view status;
    bool result;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ActionCase& c, std::ostream* os) {
    *os << c.label;
}

class ActionOutcomeTest : public ProcessActionsTest,
                          public ::testing::WithParamInterface<ActionCase> {};

TEST_P(ActionOutcomeTest, WritesTheOutcome) {
    const ActionCase& c = GetParam();
    if (c.targetRunning) {
        platform.add("target.exe", 77);
    }
    platform.failStarts = platform.failEnds = c.platformFails;
    Task task = taskWith({{"Target.EXE", "/opt/t", c.kind, "old"}});

    EXPECT_EQ(actions.runActions(task), c.result);
    EXPECT_EQ(task.actions[0].statusText, c.status);
    EXPECT_EQ(task.actions[0].targetName, "target.exe");
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ActionOutcomeTest,
    ::testing::Values(
        ActionCase{"StartRunning", ActionKind::Start, true, false, status::kStartAlreadyRunning,
                   false},
        ActionCase{"StartOk", ActionKind::Start, false, false, status::kStartSucceeded, true},
        ActionCase{"StartFails", ActionKind::Start, false, true, status::kStartFailed, true},
        ActionCase{"EndOk", ActionKind::End, true, false, status::kEndSucceeded, true},
        ActionCase{"EndFails", ActionKind::End, true, true, status::kEndFailed, true},
        ActionCase{"EndMissing", ActionKind::End, false, false, status::kEndNotRunning, false},
        ActionCase{"LowRunning", ActionKind::LowPrivilegeStart, true, false,
                   status::kStartAlreadyRunning, false},
        ActionCase{"LowOk", ActionKind::LowPrivilegeStart, false, false, status::kStartSucceeded,
                   true},
        ActionCase{"LowFails", ActionKind::LowPrivilegeStart, false, true, status::kStartFailed,
                   true},
        ActionCase{"UnknownKind", static_cast<ActionKind>(7), true, false, "old", true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ProcessActionsTest, FullPathJoinsFolderAndTheNameAsTheLookupLeftIt) {
    struct Case {
        NameSpelling spelling;
        std::vector<std::string> started;
        std::vector<std::string> startedUnprivileged;
    };
    const Case cases[] = {
        {NameSpelling::Lowered,
         {"/opt/tools/x.exe|/opt/tools/", "C:\\Tools\\z.exe|C:\\Tools\\", "bare.exe|"},
         {"/opt/tools/y.exe|/opt/tools/"}},
        {NameSpelling::AsWritten,
         {"/opt/tools/X.EXE|/opt/tools/", "C:\\Tools\\z.exe|C:\\Tools\\", "bare.exe|"},
         {"/opt/tools/Y.exe|/opt/tools/"}},
    };
    for (const Case& c : cases) {
        FakeProcessPlatform fresh;
        ProcessLookup spelled(fresh, c.spelling);
        ProcessActions spelledActions(spelled, fresh);
        Task task = taskWith({{"X.EXE", "/opt/tools", ActionKind::Start, ""},
                              {"Y.exe", "/opt/tools/", ActionKind::LowPrivilegeStart, ""},
                              {"z.exe", "C:\\Tools\\", ActionKind::Start, ""},
                              {"bare.exe", "", ActionKind::Start, ""}});
        spelledActions.runActions(task);
        EXPECT_EQ(fresh.started, c.started);
        EXPECT_EQ(fresh.startedUnprivileged, c.startedUnprivileged);
    }
}

TEST_F(ProcessActionsTest, LaterActionsSeeWhatEarlierOnesDid) {
    Task task = taskWith({{"x", "/bin", ActionKind::Start, ""},
                          {"x", "/bin", ActionKind::Start, ""},
                          {"x", "", ActionKind::End, ""},
                          {"x", "", ActionKind::End, ""}});
    lookup.beginSharedLookups();  // as inside a cycle
    EXPECT_FALSE(actions.runActions(task));
    lookup.endSharedLookups();
    EXPECT_EQ(task.actions[0].statusText, status::kStartSucceeded);
    EXPECT_EQ(task.actions[1].statusText, status::kStartAlreadyRunning);
    EXPECT_EQ(task.actions[2].statusText, status::kEndSucceeded);
    EXPECT_EQ(task.actions[3].statusText, status::kEndNotRunning);
}

TEST_F(ProcessActionsTest, EndStopsOnlyTheFirstOfTwo) {
    platform.add("dup", 60);
    platform.add("dup", 61);
    EXPECT_TRUE(actions.endProcessByName("DUP"));
    EXPECT_EQ(platform.terminated, std::vector<std::int32_t>{60});
    EXPECT_TRUE(platform.has("dup"));
}

TEST_F(ProcessActionsTest, TaskWithoutActionsSucceeds) {
    Task task = taskWith({});
    EXPECT_TRUE(actions.runActions(task));
}

}  // namespace
}  // namespace vardex
