// The cycles between two ticks, through the application: the process event source that the
// setting "进程变化时立即检测" starts, the names it watches, the coalescing of its reports, the
// grace after exits and the settings that govern both.
#include "app/change_detection.h"

#include <gtest/gtest.h>

#include <ostream>
#include <thread>

#include "app/texts.h"
#include "app_fixture.h"
#include "monitor/status_texts.h"
#include "vardex/build_config.h"

namespace vardex::testing {
namespace {

using Names = std::vector<std::string>;

Action startAction(const std::string& name) {
    return Action{name, "/opt", ActionKind::Start, ""};
}

struct NamesCase {
    const char* label;
    std::vector<Task> tasks;
    Names names;
};

void PrintTo(const NamesCase& c, std::ostream* os) {
    *os << c.label;
}

class WatchedNamesTest : public ::testing::TestWithParam<NamesCase> {};

TEST_P(WatchedNamesTest, AreTheNamesThatEnabledTasksUse) {
    TaskTable table;
    for (const Task& task : GetParam().tasks) {
        table.append(task);
    }
    EXPECT_EQ(watchedProcessNames(table), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, WatchedNamesTest,
    ::testing::Values(NamesCase{"no tasks", {}, {}},
                      NamesCase{"conditions and actions, lower case, once each",
                                {makeTask({exists("Game.EXE"), exists("b.exe")},
                                          {endAction("overlay.exe"), startAction("GAME.exe")})},
                                {"b.exe", "game.exe", "overlay.exe"}},
                      NamesCase{"disabled tasks and empty names count for nothing",
                                {makeTask({exists("a.exe")}, {endAction("")}),
                                 makeTask({exists("off.exe")}, {endAction("offtoo.exe")}, false)},
                                {"a.exe"}}),
    [](const ::testing::TestParamInfo<NamesCase>& info) {
        return "case" + std::to_string(info.index + 1);
    });

class ChangeDetectionTest : public AppTest {
protected:
    // While the game runs the overlay is ended.
    void startWithGameRule(const DetectionSettings& detection = {}) {
        writeConfig({makeTask({exists("game.exe")}, {endAction("overlay.exe")})}, 5000,
                    ConfigOptions{false, detection});
        platform->add("overlay.exe", 200);
        start();
        app->timerTick();
    }

    // As the source does it: reports from its own thread.
    void reportFromAnotherThread(int times) {
        std::thread source([&] {
            for (int i = 0; i < times; ++i) {
                events.state->report();
            }
        });
        source.join();
    }

    // As the interface does it: the wake-up when it is due.
    void wakeUpWhenDue() {
        ASSERT_TRUE(view.wakeTimer.has_value());
        clock->now += *view.wakeTimer;
        view.wakeTimer.reset();
        app->wakeUp();
    }

    bool overlayRuns() const { return platform->has("overlay.exe"); }
};

TEST_F(ChangeDetectionTest, TheSourceRunsWhileTheSettingIsOnAndWatchesTheRulesNames) {
    writeThreeTasks();
    start();
    // On by default, for a file without the setting.
    EXPECT_EQ(events.state->made, 1);
    EXPECT_TRUE(events.state->live);
    EXPECT_EQ(events.state->names, (Names{"a.exe", "b.exe", "d.exe", "x.exe", "y.exe", "z.exe"}));

    // Every change of the rules is saved, and the names follow it.
    app->toggleTask(itemValueOfRow(0));
    EXPECT_EQ(events.state->names, (Names{"d.exe", "y.exe", "z.exe"}));
    const int given = events.state->namesGiven;
    app->saveConfig();
    EXPECT_EQ(events.state->namesGiven, given) << "the same names are not given again";

    // The settings window turns it off and on again.
    const auto setImmediate = [&](bool on) {
        view.onSettings = [on](SettingsModel& settings) {
            settings.setImmediateDetection(on);
            EXPECT_TRUE(settings.apply("5000"));
        };
        app->openSettingsWindow();
    };
    setImmediate(false);
    EXPECT_FALSE(events.state->live);
    EXPECT_FALSE(app->detectionSettings().immediate);
    setImmediate(true);
    EXPECT_TRUE(events.state->live);
    EXPECT_EQ(events.state->made, 2);
    EXPECT_EQ(events.state->names, (Names{"d.exe", "y.exe", "z.exe"}));

    app->shutDown();
    EXPECT_FALSE(events.state->live);
}

TEST_F(ChangeDetectionTest, WithTheSettingOffNoSourceRuns) {
    startWithGameRule(DetectionSettings{false, 0});
    EXPECT_EQ(events.state->made, 0);
}

TEST_F(ChangeDetectionTest, ABurstOfReportsIsOneCycleSoonAfter) {
    startWithGameRule();
    ASSERT_TRUE(overlayRuns());

    platform->add("game.exe", 100);
    reportFromAnotherThread(100);
    // One report is on its way to the interface's thread; the others went with it.
    EXPECT_EQ(view.postedCount(), 1u);
    view.runPosted();
    ASSERT_EQ(view.wakeTimer, CycleScheduler::kSettleMs);
    EXPECT_TRUE(overlayRuns()) << "nothing runs before the burst has settled";

    wakeUpWhenDue();
    EXPECT_FALSE(overlayRuns());
    EXPECT_EQ(platform->terminated, (std::vector<std::int32_t>{200}));
    EXPECT_FALSE(view.wakeTimer.has_value()) << "nothing more to do";
}

TEST_F(ChangeDetectionTest, FiveHundredStartsWithinASecondCostAHandfulOfCycles) {
    startWithGameRule();
    // A program of a watched name starts every 2 ms for a second; the interface serves the
    // posted reports and the wake-ups as they come.
    const int enumerationsBefore = platform->enumerations;
    const std::int64_t begin = clock->now;
    constexpr std::int64_t kNoWakeUp = -1;
    std::int64_t wakeAt = kNoWakeUp;
    int cycles = 0;
    for (std::int64_t t = 0; t <= 3000; ++t) {
        clock->now = begin + t;
        if (t < 1000 && t % 2 == 0) {
            platform->add("game.exe", 1000 + static_cast<std::int32_t>(t));
            events.state->report();
        }
        view.runPosted();
        if (view.wakeTimer) {
            wakeAt = clock->now + *view.wakeTimer;
            view.wakeTimer.reset();
        }
        if (wakeAt != kNoWakeUp && clock->now >= wakeAt) {
            wakeAt = kNoWakeUp;
            const int before = platform->enumerations;
            app->wakeUp();
            cycles += platform->enumerations > before ? 1 : 0;
        }
    }
    EXPECT_GE(cycles, 1);
    EXPECT_LE(cycles, 6);
    EXPECT_LT(platform->enumerations - enumerationsBefore, 50);
}

TEST_F(ChangeDetectionTest, ALostReportIsMadeUpForByTheNextTick) {
    startWithGameRule();
    // The game starts, but its event is lost: the source never reports it.
    platform->add("game.exe", 100);
    EXPECT_EQ(view.postedCount(), 0u);
    EXPECT_TRUE(overlayRuns());
    // The tick compares the whole list, as it always does.
    app->timerTick();
    EXPECT_FALSE(overlayRuns());
}

TEST_F(ChangeDetectionTest, ACycleRunsWhenTheGraceAfterAnExitRunsOut) {
    // While no game runs the overlay is started; a game that restarts itself within 5 s does not
    // count as gone.
    const DetectionSettings detection{true, 5};
    writeConfig(
        {makeTask({Condition{ConditionJoin::Or, "game.exe", ProcessPresence::NotExists, ""}},
                  {startAction("overlay.exe")})},
        5000, ConfigOptions{false, detection});
    platform->add("game.exe", 100);
    start();
    app->timerTick();
    EXPECT_FALSE(view.wakeTimer.has_value());

    platform->remove(100);
    events.state->report();
    view.runPosted();
    wakeUpWhenDue();
    EXPECT_TRUE(platform->started.empty()) << "the game still counts";
    ASSERT_TRUE(view.wakeTimer.has_value()) << "a wake-up when its grace runs out";
    EXPECT_EQ(*view.wakeTimer, 5000);

    wakeUpWhenDue();
    const std::string folder = std::string("/opt") + kPathSeparator;
    EXPECT_EQ(platform->started, (std::vector<std::string>{folder + "overlay.exe|" + folder}));
}

TEST_F(ChangeDetectionTest, SettingsRoundTripThroughTheFile) {
    struct Case {
        const char* immediate;
        const char* grace;
        DetectionSettings saved;
    };
    const Case cases[] = {
        {"off", "7", {false, 7}},
        {"on", "", {true, 0}},
        {"on", "３６００", {true, 3600}},
    };
    for (const Case& c : cases) {
        writeConfig({}, 5000);
        start();
        view.onSettings = [&](SettingsModel& settings) {
            settings.setImmediateDetection(std::string_view(c.immediate) == "on");
            settings.setExitGraceText(c.grace);
            EXPECT_TRUE(settings.apply("4000")) << c.grace;
        };
        app->openSettingsWindow();
        EXPECT_EQ(app->detectionSettings(), c.saved) << c.grace;
        EXPECT_EQ(savedDetection(), c.saved) << c.grace;
    }
}

}  // namespace
}  // namespace vardex::testing
