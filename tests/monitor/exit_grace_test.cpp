// The grace after an exit, through the monitoring cycle, against the settable clock: a process
// that ends still counts as running for the rules until its grace runs out, and only then does its
// end change anything.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "monitor/monitor_cycle.h"
#include "monitor/status_texts.h"
#include "support/fake_process_platform.h"
#include "support/settable_clock.h"

namespace vardex {
namespace {

using testing::FakeProcessPlatform;
using testing::SettableClock;

class CountingHost final : public MonitorHost {
public:
    int refreshes = 0;
    void refreshTaskList() override { ++refreshes; }
    void installTrayIcon() override {}
};

// The rules of a typical use: while the game runs the overlay is ended; while no game runs, the
// overlay and the helper are started.
std::vector<Task> gameRules() {
    Task whileGame;
    whileGame.enabled = true;
    whileGame.conditions = {{ConditionJoin::Or, "game.exe", ProcessPresence::Exists, ""}};
    whileGame.actions = {{"overlay.exe", "", ActionKind::End, ""}};
    Task noGame;
    noGame.enabled = true;
    noGame.conditions = {{ConditionJoin::Or, "game.exe", ProcessPresence::NotExists, ""}};
    noGame.actions = {{"overlay.exe", "/opt", ActionKind::Start, ""},
                      {"helper.exe", "/opt", ActionKind::Start, ""}};
    return {whileGame, noGame};
}

// The status text expected of an action (task and action counted from 1).
struct ActionStatus {
    std::int32_t task;
    std::size_t action;
    std::string_view text;
};

// One moment of a case: what happens at `at` (a process starts or ends, or a tick), and after a
// tick what is expected of it.
struct Step {
    enum class What { Start, End, Tick };
    std::int64_t at;
    What what;
    std::string name = {};
    std::int32_t pid = 0;
    // After a tick: whether the rules were walked, how many programs have been started so far,
    // and, when given, an action's status.
    bool walked = false;
    std::size_t started = 0;
    std::optional<ActionStatus> status = std::nullopt;
};

Step start(std::int64_t at, std::string name, std::int32_t pid) {
    return {at, Step::What::Start, std::move(name), pid};
}
Step end(std::int64_t at, std::int32_t pid) {
    return {at, Step::What::End, {}, pid};
}
Step tick(std::int64_t at, bool walked, std::size_t started,
          std::optional<ActionStatus> status = std::nullopt) {
    return {at, Step::What::Tick, {}, 0, walked, started, status};
}

struct GraceCase {
    const char* label;
    std::int64_t graceMs;
    std::vector<Step> steps;
};

void PrintTo(const GraceCase& c, std::ostream* os) {
    *os << c.label;
}

class ExitGraceTest : public ::testing::TestWithParam<GraceCase> {
protected:
    ExitGraceTest() {
        cycle.setHost(&host);
        for (const Task& task : gameRules()) {
            table.append(task);
        }
        // The game and the helper run; the overlay is already ended.
        platform.add("game.exe", 100);
        platform.add("helper.exe", 300);
    }

    FakeProcessPlatform platform;
    SettableClock clock;
    CountingHost host;
    TaskTable table;
    ProcessLookup lookup{platform, kSystemNameSpelling, &clock};
    ProcessActions actions{lookup, platform};
    MonitorCycle cycle{table, lookup, actions, clock};
};

// The first task's End of the overlay, the second task's Start of the helper.
constexpr ActionStatus kNothingToEnd{1, 1, status::kEndNotRunning};
constexpr ActionStatus kHelperCounts{2, 2, status::kStartAlreadyRunning};

TEST_P(ExitGraceTest, AnEndedProcessCountsUntilItsGraceRunsOut) {
    const GraceCase& c = GetParam();
    lookup.setExitGrace(c.graceMs);
    clock.now = 0;
    cycle.timerTick();
    ASSERT_TRUE(platform.started.empty());
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        clock.now = step.at;
        switch (step.what) {
            case Step::What::Start:
                platform.add(step.name, step.pid);
                break;
            case Step::What::End:
                platform.remove(step.pid);
                break;
            case Step::What::Tick: {
                const int before = host.refreshes;
                cycle.timerTick();
                EXPECT_EQ(host.refreshes > before, step.walked) << "step " << i + 1;
                EXPECT_EQ(platform.started.size(), step.started) << "step " << i + 1;
                if (step.status) {
                    EXPECT_EQ(
                        table.at(step.status->task).actions.at(step.status->action - 1).statusText,
                        step.status->text)
                        << "step " << i + 1;
                }
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Timelines, ExitGraceTest,
    ::testing::Values(
        GraceCase{"without a grace an end flips the rules at once",
                  0,
                  {end(100, 100), tick(1000, true, 1)}},
        GraceCase{"the game ends for good: the rules flip when the grace runs out",
                  5000,
                  // The end is seen at 1000, so its grace runs out at 6000. Another program's
                  // start meanwhile walks the rules, which still count the game.
                  {end(100, 100), tick(1000, false, 0), start(3000, "other.exe", 400),
                   tick(3100, true, 0), tick(5999, false, 0), tick(6000, true, 1)}},
        GraceCase{"the game restarts within the grace: the rules never flip",
                  5000,
                  {end(100, 100), tick(1000, false, 0), start(2000, "game.exe", 101),
                   tick(2100, true, 0), tick(6000, true, 0), tick(7000, false, 0)}},
        GraceCase{"a start meets a helper in its grace: skipped, until the grace runs out",
                  5000,
                  // The game ends for good, the helper shortly before the game's grace runs out.
                  {end(100, 100), tick(1000, false, 0), end(5500, 300), tick(5600, false, 0),
                   // The second task starts the overlay; the helper still counts as running.
                   tick(6000, true, 1, kHelperCounts),
                   // The helper's grace runs out: now it is started.
                   tick(10600, true, 2)}},
        GraceCase{"an end sees only processes that really run",
                  5000,
                  // The overlay starts and ends; when the game's restart walks the rules, the
                  // overlay is in its grace, and ending it is "nothing to end", no failure.
                  {start(100, "overlay.exe", 200), tick(200, true, 0), tick(400, false, 0),
                   end(500, 100), start(600, "game.exe", 101), tick(700, true, 0, kNothingToEnd)}}),
    [](const ::testing::TestParamInfo<GraceCase>& info) {
        return "case" + std::to_string(info.index + 1);
    });

TEST_F(ExitGraceTest, ListenerHearsEveryNewEndOfAGrace) {
    std::vector<std::optional<std::int64_t>> heard;
    lookup.setGraceListener([&](std::optional<std::int64_t> end) { heard.push_back(end); });
    lookup.setExitGrace(5000);
    clock.now = 0;
    cycle.timerTick();
    platform.remove(100);
    clock.now = 1000;
    cycle.timerTick();
    // Lengthened while the game is held: its grace still counts from its end.
    lookup.setExitGrace(8000);
    clock.now = 9000;
    cycle.timerTick();
    EXPECT_EQ(heard,
              (std::vector<std::optional<std::int64_t>>{std::nullopt, 6000, 9000, std::nullopt}));
}

TEST_F(ExitGraceTest, TurningTheGraceOffLetsGoOfHeldProcessesAtTheNextCycle) {
    lookup.setExitGrace(5000);
    clock.now = 0;
    cycle.timerTick();
    platform.remove(100);
    clock.now = 1000;
    cycle.timerTick();
    EXPECT_TRUE(platform.started.empty());
    lookup.setExitGrace(0);
    clock.now = 1001;
    cycle.timerTick();
    EXPECT_EQ(platform.started.size(), 1u);
}

}  // namespace
}  // namespace vardex
