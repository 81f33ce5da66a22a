/*
 * Tests MonitorCycle against a FakeProcessPlatform, a settable clock and a host that records
 * refreshes, tray installs and every task evaluation. Tasks go into a TaskTable, and cycles run by
 * timerTick or by runNow. The tests show that timerTick walks the rules only when the processes
 * changed, while runNow walks them every time. They cover left-to-right joining of conditions, the
 * status texts written on conditions and actions, and the letter case of names. They also cover
 * last-run text, how evaluations are reported, a run started inside a run, reuse of one
 * enumeration, and tray icon reinstalls.
 */
#include "monitor/monitor_cycle.h"

#include <gtest/gtest.h>

#include <ostream>

#include <set>

#include "monitor/status_texts.h"
#include "support/fake_process_platform.h"

namespace vardex {
namespace {

using testing::FakeProcessPlatform;

// uptimeMs starts at 1000, which is why the tray test expects a stamp of 1000 after the first
// tick. localNow is fixed, which gives the last-run text expected further down.
class SettableClock final : public Clock {
public:
    std::int64_t now = 1000;
    LocalDateTime local{2026, 12, 11, 18, 5, 3};
    std::int64_t uptimeMs() override { return now; }
    LocalDateTime localNow() override { return local; }
};

class RecordingHost final : public MonitorHost {
public:
    int refreshes = 0;
    int trayInstalls = 0;
    // Called from inside refreshTaskList, so a test can act while a cycle is still in progress.
    std::function<void()> onRefresh;
    // "id before now" for every evaluation reported, and the tasks as reported.
    std::vector<std::string> evaluations;
    std::vector<Task> evaluated;
    void refreshTaskList() override {
        ++refreshes;
        if (onRefresh) {
            onRefresh();
        }
    }
    void installTrayIcon() override { ++trayInstalls; }
    // Records for example "1 held not" for task 1 when it held before this run and no longer holds
    // now.
    void taskEvaluated(const Task& task, bool heldBefore, bool holdsNow) override {
        evaluations.push_back(std::to_string(task.id) + (heldBefore ? " held" : " not") +
                              (holdsNow ? " holds" : " not"));
        evaluated.push_back(task);
    }
};

Condition cond(ConditionJoin join, const char* name, ProcessPresence presence) {
    return {join, name, presence, ""};
}

constexpr auto Or = ConditionJoin::Or;
constexpr auto And = ConditionJoin::And;
constexpr auto Exists = ProcessPresence::Exists;
constexpr auto NotExists = ProcessPresence::NotExists;

class MonitorCycleTest : public ::testing::Test {
protected:
    MonitorCycleTest() {
        cycle.setHost(&host);
        // Counts every save the table makes, so a test can prove that cycles never write the
        // configuration file.
        table.setSaveHook([this] { ++saves; });
        // Every test starts with "init" running as pid 1, apart from the processes it adds.
        platform.add("init", 1);
    }
    void running(std::initializer_list<const char*> names) {
        // Each call numbers from 100 again, so in a test that calls running once, its first name
        // is pid 100. The evaluation test relies on this when it removes the game.
        std::int32_t pid = 100;
        for (const char* n : names) {
            platform.add(n, pid++);
        }
    }
    std::int32_t addTask(std::vector<Condition> conditions, std::vector<Action> actions = {},
                         bool enabled = true) {
        Task t;
        t.enabled = enabled;
        t.conditions = std::move(conditions);
        t.actions = std::move(actions);
        // storeTask fills in t.id, which is returned for use with table.at. In an empty table the
        // first id is 1.
        table.storeTask(t, false);
        return t.id;
    }

    FakeProcessPlatform platform;
    SettableClock clock;
    RecordingHost host;
    TaskTable table;
    ProcessLookup lookup{platform};
    ProcessActions actions{lookup, platform};
    MonitorCycle cycle{table, lookup, actions, clock};
    int saves = 0;
};

struct ConditionCase {
    const char* label;
    std::vector<Condition> conditions;
    std::vector<const char*> running;
    bool holds;
    std::vector<std::string_view> statuses;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ConditionCase& c, std::ostream* os) {
    *os << c.label;
}

class ConditionLogicTest : public MonitorCycleTest,
                           public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(ConditionLogicTest, CombinesLeftToRightAndMarksEveryCondition) {
    const ConditionCase& c = GetParam();
    // Case processes get pids from 200 upward.
    std::int32_t pid = 200;
    for (const char* n : c.running) {
        platform.add(n, pid++);
    }
    // One Start action acts as the probe: it is started once if the conditions hold, and otherwise
    // marked skipped.
    const std::int32_t id = addTask(c.conditions, {{"act.exe", "/opt", ActionKind::Start, ""}});
    cycle.runNow();
    const Task& t = table.at(id);
    ASSERT_EQ(t.conditions.size(), c.statuses.size());
    for (std::size_t k = 0; k < c.statuses.size(); ++k) {
        EXPECT_EQ(t.conditions[k].statusText, c.statuses[k]) << "condition " << k + 1;
    }
    EXPECT_EQ(platform.started.size(), c.holds ? 1u : 0u);
    if (!c.holds) {
        EXPECT_EQ(t.actions[0].statusText, status::kActionSkipped);
    }
}

const std::string_view kOk = status::kConditionHolds;
const std::string_view kMissing = status::kProcessMissing;
const std::string_view kFound = status::kProcessFound;

// Conditions join strictly left to right: OrThenAndWithXOnly gives x true, then "or y" stays true,
// then "and z" with z missing gives false. The first join is ignored, an empty name never matches,
// and a task without conditions never holds. Every condition still gets its own status text after
// the outcome is decided.
INSTANTIATE_TEST_SUITE_P(
    Logic, ConditionLogicTest,
    ::testing::Values(
        ConditionCase{"AnyOfThreeRuns",
                      {cond(Or, "x", Exists), cond(Or, "y", Exists), cond(Or, "z", Exists)},
                      {"z"},
                      true,
                      {kMissing, kMissing, kOk}},
        ConditionCase{
            "NoneOfThreeRuns",
            {cond(Or, "x", NotExists), cond(And, "y", NotExists), cond(And, "z", NotExists)},
            {},
            true,
            {kOk, kOk, kOk}},
        ConditionCase{
            "OneOfThreeRunsSoNotNone",
            {cond(Or, "x", NotExists), cond(And, "y", NotExists), cond(And, "z", NotExists)},
            {"y"},
            false,
            {kOk, kFound, kOk}},
        // (X or Y) and Z, never X or (Y and Z).
        ConditionCase{"OrThenAndWithYZ",
                      {cond(Or, "x", Exists), cond(Or, "y", Exists), cond(And, "z", Exists)},
                      {"y", "z"},
                      true,
                      {kMissing, kOk, kOk}},
        ConditionCase{"OrThenAndWithXOnly",
                      {cond(Or, "x", Exists), cond(Or, "y", Exists), cond(And, "z", Exists)},
                      {"x"},
                      false,
                      {kOk, kMissing, kMissing}},
        // Decided early, still every condition gets its status.
        ConditionCase{"DecidedEarly",
                      {cond(Or, "x", Exists), cond(And, "y", Exists), cond(And, "z", Exists)},
                      {"z"},
                      false,
                      {kMissing, kMissing, kOk}},
        ConditionCase{"FirstJoinIgnored", {cond(And, "x", Exists)}, {"x"}, true, {kOk}},
        ConditionCase{"EmptyNameNeverRuns",
                      {cond(Or, "", Exists), cond(Or, "", NotExists)},
                      {},
                      true,
                      {kMissing, kOk}},
        ConditionCase{"NoConditionsNeverHolds", {}, {"x"}, false, {}}),
    [](const auto& info) { return std::string(info.param.label); });

// The first tick walks and refreshes once. The second sees the same processes and leaves the task
// and the refresh count unchanged, though each tick still enumerates once.
TEST_F(MonitorCycleTest, UnchangedProcessesMeanNoWork) {
    running({"game.exe"});
    const std::int32_t id =
        addTask({cond(Or, "game.exe", Exists)}, {{"overlay", "", ActionKind::End, ""}});
    cycle.timerTick();
    EXPECT_EQ(host.refreshes, 1);
    const Task after = table.at(id);

    cycle.timerTick();
    EXPECT_EQ(host.refreshes, 1) << "no change: no refresh";
    EXPECT_EQ(table.at(id), after);
    EXPECT_EQ(platform.enumerations, 2)
        << "one enumeration a tick: the lookups share the snapshot's";

    // Run now walks all the same.
    platform.terminated.clear();
    cycle.runNow();
    EXPECT_EQ(host.refreshes, 2);
    EXPECT_EQ(saves, 0) << "a cycle never writes the configuration file";
}

// A disabled task comes out of a run exactly as stored, including its earlier status texts.
TEST_F(MonitorCycleTest, DisabledTasksKeepTheirStatus) {
    running({"x"});
    Task t;
    t.enabled = false;
    t.conditions = {{Or, "X", Exists, "earlier"}};
    t.actions = {{"y", "", ActionKind::End, "earlier too"}};
    table.storeTask(t, false);
    cycle.runNow();
    EXPECT_EQ(table.at(1), t);
}

// For each spelling a fresh lookup, action set and cycle run over the shared table and platform.
// With Lowered, "Notepad.EXE" and "Other.EXE" are stored as "notepad.exe" and "other.exe"; with
// AsWritten both stay as written. A started entry reads program path, "|", then folder.
TEST_F(MonitorCycleTest, NamesMatchLetterCaseAsideAndKeepTheSystemsSpelling) {
    // Where file names ignore letter case the table keeps names in lower case; elsewhere the
    // name is also the program's file name, so it starts and stays as written.
    struct Case {
        NameSpelling spelling;
        const char* condition;
        const char* target;
        const char* started;
    };
    const Case cases[] = {
        {NameSpelling::Lowered, "notepad.exe", "other.exe", "/opt/other.exe|/opt/"},
        {NameSpelling::AsWritten, "Notepad.EXE", "UXCaps", "/opt/UXCaps|/opt/"},
    };
    running({"notepad.exe"});
    for (const Case& c : cases) {
        // Clearing the table lets the new task get id 1 again, which the checks below read.
        table.clear();
        platform.started.clear();
        addTask({cond(Or, "Notepad.EXE", Exists)},
                {{c.spelling == NameSpelling::Lowered ? "Other.EXE" : "UXCaps", "/opt",
                  ActionKind::Start, ""}});
        ProcessLookup spelled(platform, c.spelling);
        ProcessActions spelledActions(spelled, platform);
        MonitorCycle spelledCycle(table, spelled, spelledActions, clock);
        spelledCycle.runNow();
        EXPECT_EQ(table.at(1).conditions[0].statusText, status::kConditionHolds);
        EXPECT_EQ(table.at(1).conditions[0].processName, c.condition);
        EXPECT_EQ(table.at(1).actions[0].targetName, c.target);
        EXPECT_EQ(table.at(1).actions[0].statusText, status::kStartSucceeded);
        EXPECT_EQ(platform.started, std::vector<std::string>{c.started});
        // Removes pid 5000 so that the program started in this case does not count as running in
        // the next one.
        platform.remove(5000);
    }
}

// Task 1 starts new.exe and gets the clock's local time as its last-run text. Task 2's target is
// already running, so, going by the test's name, its action is skipped and its text stays empty.
TEST_F(MonitorCycleTest, LastRunTextOnlyWhenNoActionWasSkipped) {
    running({"x", "running.exe"});
    addTask({cond(Or, "x", Exists)}, {{"new.exe", "/opt", ActionKind::Start, ""}});
    addTask({cond(Or, "x", Exists)}, {{"running.exe", "/opt", ActionKind::Start, ""}});
    cycle.runNow();
    EXPECT_EQ(table.at(1).lastRunText, "2026年12月11日18时5分3秒");
    EXPECT_EQ(table.at(2).lastRunText, "");
}

TEST_F(MonitorCycleTest, EachEvaluationIsReportedWithTheTurnOfItsConditions) {
    running({"game"});
    addTask({cond(Or, "game", Exists)}, {{"overlay", "", ActionKind::End, ""}});
    addTask({cond(Or, "game", Exists)}, {}, false);
    addTask({cond(Or, "game", NotExists)}, {{"tool", "/opt", ActionKind::Start, ""}});
    platform.add("overlay", 50);

    // In the first look nothing held before. Task 1 ends the overlay (pid 50) because the game
    // runs, and task 3 holds not because the game exists.
    cycle.runNow();
    // The disabled task is not evaluated; nothing had held before the first look.
    EXPECT_EQ(host.evaluations, (std::vector<std::string>{"1 not holds", "3 not not"}));
    // What is reported is the task as stored back, with this run's outcome.
    ASSERT_EQ(host.evaluated.size(), 2u);
    EXPECT_EQ(host.evaluated[0], table.at(1));
    EXPECT_EQ(host.evaluated[0].actions[0].statusText, status::kEndSucceeded);
    EXPECT_EQ(host.evaluated[1].actions[0].statusText, status::kActionSkipped);

    host.evaluations.clear();
    cycle.runNow();
    EXPECT_EQ(host.evaluations, (std::vector<std::string>{"1 held holds", "3 not not"}));

    host.evaluations.clear();
    // The game is pid 100, from running(). Afterwards task 1 stops holding, and task 3 holds and
    // starts the tool.
    platform.remove(100);  // the game ends
    cycle.runNow();
    EXPECT_EQ(host.evaluations, (std::vector<std::string>{"1 held not", "3 not holds"}));

    // The tool that task 3 started is a change; after it, no change, no cycle, nothing reported.
    host.evaluations.clear();
    // The tool started by the last run is a process change, so this tick walks the rules again.
    cycle.timerTick();
    EXPECT_EQ(host.evaluations, (std::vector<std::string>{"1 not not", "3 held holds"}));
    host.evaluations.clear();
    cycle.timerTick();
    EXPECT_TRUE(host.evaluations.empty());
}

// conditionsHeldAtLastLook works out the outcome from the stored texts alone. kConditionHolds
// counts as true, and any other text, even an empty one, as false; the values are joined left to
// right, skipping the first join.
TEST(ConditionsHeldAtLastLookTest, ReadsTheStatusTextsLeftToRight) {
    const std::string ok(status::kConditionHolds);
    const std::string missing(status::kProcessMissing);
    struct Case {
        std::vector<std::pair<ConditionJoin, std::string>> conditions;
        bool held;
    };
    const Case cases[] = {
        {{}, false},
        {{{Or, ok}}, true},
        {{{And, ok}}, true},  // the first join is not consulted
        {{{Or, missing}}, false},
        {{{Or, ""}}, false},  // never evaluated
        {{{Or, ok}, {And, missing}}, false},
        {{{Or, missing}, {Or, ok}}, true},
        // (x or y) and z, not x or (y and z)
        {{{Or, ok}, {Or, missing}, {And, missing}}, false},
        {{{Or, missing}, {Or, ok}, {And, ok}}, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Task task;
        for (const auto& [join, statusText] : cases[i].conditions) {
            task.conditions.push_back({join, "p", Exists, statusText});
        }
        EXPECT_EQ(conditionsHeldAtLastLook(task), cases[i].held) << "case " << i;
    }
}

TEST_F(MonitorCycleTest, EmptyTableStillRefreshes) {
    cycle.timerTick();
    EXPECT_EQ(host.refreshes, 1);
}

// The nested runNow happens inside refreshTaskList while cycleBusy is true. It must add no
// refresh, and the outer run still starts its one program.
TEST_F(MonitorCycleTest, RunNowDuringACycleDoesNothing) {
    running({"x"});
    addTask({cond(Or, "x", Exists)}, {{"y", "/opt", ActionKind::Start, ""}});
    int nestedRefreshes = -1;
    host.onRefresh = [&] {
        EXPECT_TRUE(cycle.cycleBusy());
        // The handler is cleared before the nested call so that the nested refresh cannot call it
        // again.
        host.onRefresh = nullptr;
        const int before = host.refreshes;
        cycle.runNow();
        nestedRefreshes = host.refreshes - before;
    };
    cycle.runNow();
    EXPECT_EQ(nestedRefreshes, 0);
    EXPECT_FALSE(cycle.cycleBusy());
    EXPECT_EQ(platform.started.size(), 1u);
}

// One enumeration is reused until an action may have changed the processes. A failed start does
// not end the reuse, any end does, and a successful start must be visible to the tasks after it.
TEST_F(MonitorCycleTest, LookupsShareAnEnumerationUntilAnActionActs) {
    // Two tasks with five conditions each, nothing holds: the snapshot's enumeration serves all
    // ten lookups.
    for (int t = 0; t < 2; ++t) {
        addTask({cond(Or, "a", Exists), cond(Or, "b", Exists), cond(Or, "c", Exists),
                 cond(Or, "d", Exists), cond(Or, "e", Exists)},
                {{"s", "/opt", ActionKind::Start, ""}});
    }
    cycle.runNow();
    EXPECT_EQ(platform.enumerations, 1);

    // A start that fails changes no process: the lookups after it go on sharing. An end, even
    // a failed one, makes the next lookup enumerate afresh.
    table.clear();
    platform.enumerations = 0;
    platform.failStarts = true;
    platform.failEnds = true;
    running({"trigger", "victim"});
    addTask({cond(Or, "trigger", Exists)}, {{"s", "/opt", ActionKind::Start, ""}});
    addTask({cond(Or, "trigger", Exists)}, {{"victim", "", ActionKind::End, ""}});
    addTask({cond(Or, "trigger", Exists)}, {});
    cycle.runNow();
    EXPECT_EQ(table.at(1).actions[0].statusText, status::kStartFailed);
    EXPECT_EQ(table.at(2).actions[0].statusText, status::kEndFailed);
    // Task 2's end, failed or not, forces task 3's lookup to enumerate again. Task 1's failed
    // start did not.
    EXPECT_EQ(platform.enumerations, 2) << "the snapshot's, then a fresh one after the end";
    platform.failStarts = false;
    platform.failEnds = false;
    platform.started.clear();

    // A start in task 1 must be visible to task 2's lookups.
    table.clear();
    running({"trigger"});
    addTask({cond(Or, "trigger", Exists)}, {{"s", "/opt", ActionKind::Start, ""}});
    addTask({cond(Or, "s", Exists)}, {{"t", "/opt", ActionKind::Start, ""}});
    cycle.runNow();
    EXPECT_EQ(table.at(2).conditions[0].statusText, status::kConditionHolds);
    EXPECT_EQ(platform.started.size(), 2u);
}

// The first tick installs the icon and stamps 1000. A tick kTrayReinstallMs after the stamp resets
// it to 0 without installing, and the tick after that installs again.
TEST_F(MonitorCycleTest, TrayIconReinstalledOnFirstTickAndAfterTenMinutes) {
    cycle.timerTick();
    EXPECT_EQ(host.trayInstalls, 1);
    EXPECT_EQ(cycle.trayStamp(), 1000);
    clock.now += MonitorCycle::kTrayReinstallMs - 1;
    cycle.timerTick();
    EXPECT_EQ(host.trayInstalls, 1);
    clock.now += 1;
    cycle.timerTick();
    EXPECT_EQ(cycle.trayStamp(), 0) << "the next tick re-installs";
    EXPECT_EQ(host.trayInstalls, 1);
    cycle.timerTick();
    EXPECT_EQ(host.trayInstalls, 2);
    // runNow never touches the icon.
    cycle.runNow();
    EXPECT_EQ(host.trayInstalls, 2);
}

// Trailing zero parts are dropped from the end: zero seconds, then zero minutes, then hour 0. A
// zero minute before non-zero seconds stays, as in "3时0分5秒".
TEST(LastRunTextTest, DropsTrailingZeroParts) {
    struct Case {
        LocalDateTime t;
        const char* text;
    };
    const Case cases[] = {
        {{2026, 1, 2, 3, 4, 5}, "2026年1月2日3时4分5秒"},
        {{2026, 1, 2, 3, 0, 5}, "2026年1月2日3时0分5秒"},
        {{2026, 1, 2, 3, 4, 0}, "2026年1月2日3时4分"},
        {{2026, 1, 2, 3, 0, 0}, "2026年1月2日3时"},
        {{2026, 1, 2, 0, 0, 0}, "2026年1月2日"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatLastRunText(c.t), c.text);
    }
}

}  // namespace
}  // namespace vardex
