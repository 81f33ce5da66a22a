// The application object: start-up, the one route to saving, and the main window's commands.
#include <gtest/gtest.h>

#include "app/texts.h"
#include "app_fixture.h"
#include "monitor/status_texts.h"
#include "platform/single_instance.h"

namespace vardex::testing {
namespace {

using Calls = std::vector<std::string>;

class StartUpTest : public AppTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StartUpTest, LoadsHidesSetsTheBoxAndInstallsTheTrayInOrder) {
    const bool hidden = GetParam();
    logon->registered = true;
    writeConfig({makeTask({exists("a")}, {}), makeTask({exists("b")}, {})}, 3000);

    app->startUp(hidden);
    const Calls expected =
        hidden ? Calls{"timer 3000", "refresh", "hide", "box on", "tray on"}
               : Calls{"timer 3000", "refresh", "box on", "tray on", "show", "refresh"};
    EXPECT_EQ(view.calls, expected);
    EXPECT_EQ(app->interval(), 3000);
    EXPECT_EQ(app->table().count(), 2);
    // The timer takes the interval before any task is read.
    EXPECT_EQ(view.tasksWhenTimerSet, 0);
    EXPECT_EQ(view.shown, !hidden);
}

INSTANTIATE_TEST_SUITE_P(Start, StartUpTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Hidden" : "Shown"; });

TEST_F(AppTest, TheTimerOnlyEverGetsAPeriodAboveZero) {
    // A stored period of 0 or less loads as the designed 5000.
    for (std::int32_t stored : {0, -5}) {
        writeConfig({}, stored);
        app->startUp(true);
        EXPECT_EQ(view.timerPeriod, 5000) << stored;
        EXPECT_EQ(app->interval(), 5000) << stored;
    }
}

TEST_F(AppTest, WithoutAConfigurationTheSampleIsWrittenAndLoaded) {
    ASSERT_FALSE(fileWritten());
    app->startUp(false);
    EXPECT_TRUE(fileWritten());
    EXPECT_GT(app->table().count(), 0);
    EXPECT_EQ(app->taskRows().front().cells[0], "1");
}

TEST_F(AppTest, ToggleFromAnyRowOfATaskFlipsItAndSaves) {
    writeThreeTasks();
    start();
    app->toggleTask(itemValueOfRow(1));  // the second condition of task 1
    EXPECT_FALSE(app->table().at(1).enabled);
    EXPECT_FALSE(savedTable().at(1).enabled);
    EXPECT_EQ(app->taskRows().at(0).cells[1], text::kDisabled);
    EXPECT_EQ(view.calls, Calls{"refresh"});

    forgetFile();
    app->toggleTask(itemValueOfRow(3));  // task 2's only row, after task 1's three rows
    EXPECT_TRUE(app->table().at(2).enabled);
    EXPECT_TRUE(savedTable().at(2).enabled);
    EXPECT_EQ(app->taskRows().at(3).cells[1], text::kEnabled);
}

TEST_F(AppTest, ARowStandsForItsTaskOnlyWhileThatTaskIsThere) {
    writeThreeTasks();
    start();
    struct Case {
        std::int32_t itemValue;
        std::int32_t task;
    };
    const Case cases[] = {{1, 1}, {3, 3}, {0, 0}, {-1, 0}, {4, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(app->selectedTask(c.itemValue), c.task) << c.itemValue;
    }
    // The list still shows task 3 when the table has lost it.
    const std::int32_t stale = itemValueOfRow(6);
    Task third = app->table().at(3);
    app->table().removeTask(third, false);
    EXPECT_EQ(app->selectedTask(stale), 0);
}

TEST_F(AppTest, MenuItemsWithoutATaskDoNothing) {
    writeThreeTasks();
    start();
    const std::vector<Task> before = app->table().tasks();
    for (std::int32_t itemValue : {0, -1, 4}) {
        app->toggleTask(itemValue);
        app->editTask(itemValue);
        app->removeTask(itemValue);
    }
    EXPECT_EQ(app->table().tasks(), before);
    EXPECT_FALSE(fileWritten());
    EXPECT_TRUE(messages.questions.empty());
    EXPECT_TRUE(view.calls.empty());
}

TEST_F(AppTest, EditAndAddOpenTheEditorWithTheirTask) {
    writeThreeTasks();
    start();
    app->editTask(itemValueOfRow(6));  // task 3's last action
    EXPECT_EQ(app->editedTaskId(), 3);
    app->addTask();
    EXPECT_EQ(app->editedTaskId(), 0);
    EXPECT_EQ(view.calls, (Calls{"editor 3", "editor 0"}));
}

TEST_F(AppTest, RemoveAsksFirstAndRenumbers) {
    writeThreeTasks();
    start();
    messages.answers = {false};
    app->removeTask(itemValueOfRow(0));
    EXPECT_EQ(messages.questions, Calls{std::string(text::kRemoveQuestion)});
    EXPECT_EQ(messages.defaultButtons,
              std::vector<UserMessages::DefaultButton>{UserMessages::DefaultButton::Ok});
    EXPECT_EQ(app->table().count(), 3);
    EXPECT_FALSE(fileWritten());
    EXPECT_TRUE(view.calls.empty());

    messages.answers = {true};
    app->removeTask(itemValueOfRow(0));
    ASSERT_EQ(app->table().count(), 2);
    EXPECT_EQ(app->table().at(1).conditions[0].processName, "c.exe");
    EXPECT_EQ(savedTable().count(), 2);
    EXPECT_EQ(view.calls, Calls{"refresh"});
    // The remaining tasks are numbered afresh.
    std::vector<std::string> ids;
    for (const TaskListRow& row : app->taskRows()) {
        if (!row.cells[0].empty()) {
            ids.push_back(row.cells[0]);
        }
    }
    EXPECT_EQ(ids, (Calls{"1", "2"}));
}

TEST_F(AppTest, RemoveOfATaskThatGoesWhileAskingRemovesNothing) {
    writeThreeTasks();
    start();
    messages.answers = {true};
    messages.whileAsking = [this] {
        Task third = app->table().at(3);
        app->table().removeTask(third, false);
    };
    app->removeTask(itemValueOfRow(6));
    EXPECT_EQ(app->table().count(), 2);
    EXPECT_FALSE(fileWritten());
}

TEST_F(AppTest, StopAllDisablesEveryTaskAndSavesAlsoWithoutTasks) {
    for (bool withTasks : {true, false}) {
        SCOPED_TRACE(withTasks ? "three tasks" : "no task");
        if (withTasks) {
            writeThreeTasks();
        } else {
            writeConfig({});
        }
        app->table().clear();
        start();
        app->stopAll();
        ASSERT_TRUE(fileWritten());
        const TaskTable saved = savedTable();
        EXPECT_EQ(saved.count(), withTasks ? 3 : 0);
        for (const Task& task : saved.tasks()) {
            EXPECT_FALSE(task.enabled);
        }
        for (const Task& task : app->table().tasks()) {
            EXPECT_FALSE(task.enabled);
        }
        EXPECT_EQ(view.calls, Calls{"refresh"});
        EXPECT_TRUE(messages.questions.empty());
    }
}

TEST_F(AppTest, RunNowEvaluatesShowsTheOutcomeAndNeverSaves) {
    writeConfig({makeTask({exists("trigger")}, {endAction("victim")})});
    platform->add("trigger", 100);
    platform->add("victim", 101);
    start();
    app->runNow();
    EXPECT_EQ(platform->terminated, std::vector<std::int32_t>({101}));
    const std::vector<TaskListRow> rows = app->taskRows();
    EXPECT_EQ(rows.at(0).cells[5], status::kConditionHolds);
    EXPECT_EQ(rows.at(1).cells[5], status::kEndSucceeded);
    EXPECT_EQ(view.calls, (Calls{"history refresh", "refresh"}));
    // A monitoring cycle never writes the configuration file.
    EXPECT_FALSE(fileWritten());
}

TEST_F(AppTest, ACycleKeepsNamesInTheSpellingOfTheSystemAndTheNextSaveWritesThem) {
    // Linux: "UXCaps" is not "uxcaps"; it starts as written and the file keeps it. Windows: the
    // table and the file hold names in lower case.
    const bool lowered = kSystemNameSpelling == NameSpelling::Lowered;
    writeConfig(
        {makeTask({exists("Game.EXE")}, {Action{"UXCaps", "/opt", ActionKind::Start, ""}})});
    platform->add("game.exe", 100);
    start();
    app->runNow();
    EXPECT_EQ(platform->started,
              std::vector<std::string>{lowered ? "/opt/uxcaps|/opt/" : "/opt/UXCaps|/opt/"});
    app->stopAll();
    const TaskTable saved = savedTable();
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.at(1).conditions.at(0).processName, lowered ? "game.exe" : "Game.EXE");
    EXPECT_EQ(saved.at(1).actions.at(0).targetName, lowered ? "uxcaps" : "UXCaps");
}

TEST_F(AppTest, TimerTicksRunTheCycleAndReinstallTheTrayIcon) {
    writeConfig({makeTask({exists("trigger")}, {endAction("victim")})});
    platform->add("trigger", 100);
    start();
    // The first tick evaluates (the first snapshot always differs) and installs the icon again.
    // The task's conditions now hold: news for the history.
    app->timerTick();
    EXPECT_EQ(view.calls, (Calls{"history refresh", "refresh", "tray on"}));
    EXPECT_EQ(app->taskRows().at(1).cells[5], status::kEndNotRunning);

    // Nothing changed: no cycle, no refresh, and the icon stays until its ten minutes are up.
    view.calls.clear();
    clock->now += MonitorCycle::kTrayReinstallMs;
    app->timerTick();
    app->timerTick();
    EXPECT_EQ(view.calls, Calls{"tray on"});
    EXPECT_FALSE(fileWritten());
}

TEST_F(AppTest, TrayActivationHidesAndShowsRefreshed) {
    start(true);
    app->toggleShown();
    EXPECT_TRUE(view.shown);
    app->toggleShown();
    EXPECT_FALSE(view.shown);
    EXPECT_EQ(view.calls, (Calls{"show", "refresh", "hide"}));
}

TEST_F(AppTest, AnotherStartAsksToShowTheWindow) {
    start(true);
    EXPECT_EQ(app->answerRequest("status?"), "");
    EXPECT_TRUE(view.calls.empty());
    EXPECT_EQ(app->answerRequest(kShowRequest), "");
    EXPECT_EQ(view.calls, (Calls{"show", "refresh"}));
}

TEST_F(AppTest, ClosingAsksAndCancelKeepsEverything) {
    start();
    messages.answers = {false};
    EXPECT_FALSE(app->confirmClose());
    EXPECT_EQ(messages.questions, Calls{std::string(text::kCloseQuestion)});
    // A stray Enter must not end the program.
    EXPECT_EQ(messages.defaultButtons,
              std::vector<UserMessages::DefaultButton>{UserMessages::DefaultButton::Cancel});
    EXPECT_TRUE(view.calls.empty());

    messages.answers = {true};
    EXPECT_TRUE(app->confirmClose());
    EXPECT_EQ(view.calls, Calls{"tray off"});
    // Nothing is saved on the way out.
    EXPECT_FALSE(fileWritten());
}

TEST_F(AppTest, HelpShowsTheHelpText) {
    start();
    app->showHelp();
    EXPECT_EQ(messages.infos, Calls{std::string(text::kHelpText)});
}

TEST_F(AppTest, LogonBoxShowsTheRegistrationAndChangesIt) {
    logon->registered = true;
    start();
    app->applyLogonTask(false);
    EXPECT_FALSE(logon->registered);
    app->applyLogonTask(true);
    EXPECT_TRUE(logon->registered);
    // A change that worked leaves the box as the click made it.
    EXPECT_TRUE(view.calls.empty());
    EXPECT_TRUE(messages.infos.empty());
}

TEST_F(AppTest, LogonBoxGoesBackWithTheReasonWhenAChangeFails) {
    struct Case {
        bool rights;
        bool fail;
        std::string_view message;
    };
    const Case cases[] = {
        {false, false, kLogonNeedsRightsMessage},
        {true, true, kLogonFailedMessage},
    };
    for (const Case& c : cases) {
        logon->rights = c.rights;
        logon->fail = c.fail;
        messages.infos.clear();
        start();
        EXPECT_FALSE(view.logonChecked);
        app->applyLogonTask(true);
        EXPECT_FALSE(view.logonChecked) << c.message;
        EXPECT_EQ(view.calls, Calls{"box off"}) << c.message;
        EXPECT_FALSE(logon->registered) << c.message;
        EXPECT_EQ(messages.infos, Calls{std::string(c.message)});
    }
}

TEST_F(AppTest, SettingsShowTheIntervalAndApplySetsTimerIntervalAndFile) {
    writeConfig({}, 3000);
    start();
    std::string shown;
    view.onSettings = [&](SettingsModel& settings) {
        shown = settings.intervalText();
        EXPECT_TRUE(settings.apply("2500ms"));
    };
    app->openSettingsWindow();
    EXPECT_EQ(shown, "3000");
    EXPECT_EQ(app->interval(), 2500);
    EXPECT_EQ(view.calls, (Calls{"settings", "timer 2500"}));
    std::int32_t saved = 0;
    savedTable(&saved);
    EXPECT_EQ(saved, 2500);

    // The close box: nothing applied, nothing changes.
    forgetFile();
    view.calls.clear();
    view.onSettings = {};
    app->openSettingsWindow();
    EXPECT_EQ(app->interval(), 2500);
    EXPECT_EQ(view.calls, Calls{"settings"});
    EXPECT_FALSE(fileWritten());
}

TEST_F(AppTest, AddTaskAfterEditingTaskThreeAppendsAndShowsIt) {
    writeConfig({makeTask({exists("one")}, {endAction("one.exe")}),
                 makeTask({exists("two")}, {endAction("two.exe")}),
                 makeTask({exists("three")}, {endAction("three.exe")})});
    start();
    const Task third = app->table().at(3);

    // Changed, then closed by the close box: nothing stored.
    view.onTaskEditor = [](TaskEditorModel& editor) {
        EXPECT_EQ(editor.editedTaskId(), 3);
        ASSERT_EQ(editor.rows(RowKind::Condition).size(), 1u);
        EXPECT_EQ(editor.rows(RowKind::Condition)[0].text, "three");
        editor.setText(RowKind::Condition, 1, "changed");
    };
    app->editTask(itemValueOfRow(4));
    EXPECT_EQ(app->table().at(3), third);
    EXPECT_FALSE(fileWritten());
    EXPECT_EQ(view.calls, Calls{"editor 3"});

    view.onTaskEditor = [](TaskEditorModel& editor) {
        EXPECT_EQ(editor.editedTaskId(), 0);
        EXPECT_EQ(editor.rows(RowKind::Condition)[0].text, "");
        editor.setText(RowKind::Condition, 1, "four");
        editor.setChoice(RowKind::Action, 1, static_cast<std::int32_t>(ActionKind::End));
        editor.setText(RowKind::Action, 1, "four.exe");
        EXPECT_TRUE(editor.store().stored());
    };
    view.calls.clear();
    app->addTask();
    ASSERT_EQ(app->table().count(), 4);
    EXPECT_EQ(app->table().at(3), third);
    EXPECT_EQ(app->table().at(4).conditions.at(0).processName, "four");
    EXPECT_EQ(savedTable().count(), 4);
    // The list shows the new task where it is.
    EXPECT_EQ(view.calls, (Calls{"editor 0", "refresh", "reveal 4"}));
    EXPECT_EQ(app->taskRows().back().cells[3], "four.exe");
}

TEST_F(AppTest, EditingADisabledTaskStoresItEnabled) {
    writeConfig({makeTask({exists("one")}, {endAction("one")}),
                 makeTask({exists("two")}, {endAction("two")}, false)});
    start();
    view.onTaskEditor = [](TaskEditorModel& editor) { EXPECT_TRUE(editor.store().stored()); };
    app->editTask(itemValueOfRow(3));  // task 2's action
    EXPECT_TRUE(app->table().at(2).enabled);
    EXPECT_TRUE(savedTable().at(2).enabled);
    EXPECT_EQ(app->taskRows().at(2).cells[1], text::kEnabled);
}

}  // namespace
}  // namespace vardex::testing
