// The application and what the rules did: the history from the engine's cycles, the
// notification choice, the tray icon's menu and the status that a later start asks for.
#include <gtest/gtest.h>

#include "app/status_report.h"
#include "app/texts.h"
#include "app_fixture.h"
#include "core/config_format.h"
#include "monitor/status_texts.h"
#include "platform/single_instance.h"
#include "support/files.h"

namespace vardex::testing {
namespace {

using Calls = std::vector<std::string>;

class ActivityTest : public AppTest {
protected:
    // "trigger exists: end victim", with both running.
    void startWithRule(const ConfigOptions& options = {}) {
        TaskTable table;
        table.append(makeTask({exists("trigger")}, {endAction("victim")}));
        ASSERT_TRUE(ConfigFile(configPath).saveConfig(table, 5000, options));
        platform->add("trigger", 100);
        platform->add("victim", 101);
        start();
    }

    // The history's rows without their time, newest first.
    Calls history() const {
        Calls rows;
        for (std::size_t i = 0; i < app->history().size(); ++i) {
            const HistoryRow row = historyRow(app->history().newest(i));
            rows.push_back(row.cells[1] + " " + row.cells[2] + " " + row.cells[3] + " " +
                           row.cells[4]);
        }
        return rows;
    }

    Calls notifications() const {
        Calls found;
        for (const std::string& call : view.calls) {
            if (call.starts_with("notify ")) {
                found.push_back(call);
            }
        }
        return found;
    }
};

TEST_F(ActivityTest, CyclesAreRecordedAndTheWindowIsAskedToFollow) {
    startWithRule();
    app->runNow();
    EXPECT_EQ(history(),
              (Calls{"1 结束 victim 成功：启动结束成功！", "1 当 trigger 存在 √ 条件满足！"}));
    EXPECT_EQ(view.calls, (Calls{"history refresh", "refresh"}));
    // At the clock's local time.
    EXPECT_EQ(historyRow(app->history().newest(0)).cells[0], "2026年12月11日18时5分3秒");

    // The victim's end was a change: the next look finds nothing to end, which is no news.
    view.calls.clear();
    app->timerTick();
    EXPECT_EQ(app->history().size(), 2u);
    EXPECT_EQ(view.calls, (Calls{"refresh", "tray on"}));

    platform->remove(100);
    clock->local.minute = 6;
    app->timerTick();
    ASSERT_EQ(app->history().size(), 3u);
    EXPECT_EQ(history().front(), "1 当 trigger 存在 × 条件不再满足");
    EXPECT_EQ(historyRow(app->history().newest(0)).cells[0], "2026年12月11日18时6分3秒");
    // The history lives in memory only.
    EXPECT_FALSE(fileWritten());
}

TEST_F(ActivityTest, NotificationsOnlyWhenChosen) {
    for (bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "on" : "off");
        platform->processes.clear();
        view.calls.clear();
        ConfigOptions options;
        options.notifications = chosen;
        startWithRule(options);
        EXPECT_EQ(app->options().notifications, chosen);
        app->runNow();
        app->runNow();  // the victim is gone: nothing ran, nothing to tell
        EXPECT_EQ(notifications(),
                  chosen ? Calls{"notify 任务1: 结束 victim（成功：启动结束成功！）"} : Calls{});
    }
}

TEST_F(ActivityTest, TheSettingsWindowSavesTheNotificationChoice) {
    startWithRule();
    view.onSettings = [](SettingsModel& settings) {
        EXPECT_FALSE(settings.notifications());
        settings.setNotifications(true);
        EXPECT_TRUE(settings.apply("5000"));
    };
    app->openSettingsWindow();
    EXPECT_TRUE(app->options().notifications);
    EXPECT_NE(readFile(configPath).find(",\"notification\":\"true\"}"), std::string::npos);
    app->runNow();
    EXPECT_EQ(notifications().size(), 1u);

    // Every later save keeps it, whatever made it.
    forgetFile();
    app->stopAll();
    EXPECT_NE(readFile(configPath).find(",\"notification\":\"true\"}"), std::string::npos);
}

TEST_F(ActivityTest, TrayMenuItemsDoWhatTheirNamesSay) {
    using Item = forms::TrayMenuItem;
    writeThreeTasks();  // tasks 1 and 3 enabled, task 2 disabled
    start(true);

    EXPECT_FALSE(app->chooseTrayMenuItem(Item::ToggleWindow));
    EXPECT_EQ(view.calls, (Calls{"show", "refresh"}));
    view.calls.clear();
    EXPECT_FALSE(app->chooseTrayMenuItem(Item::ToggleWindow));
    EXPECT_EQ(view.calls, Calls{"hide"});

    view.calls.clear();
    EXPECT_FALSE(app->chooseTrayMenuItem(Item::History));
    EXPECT_EQ(view.calls, Calls{"history"});

    const int enumerations = platform->enumerations;
    EXPECT_FALSE(app->chooseTrayMenuItem(Item::RunNow));
    EXPECT_GT(platform->enumerations, enumerations);

    for (Item item : {Item::StopAll, Item::EnableAll}) {
        const bool enabled = item == Item::EnableAll;
        forgetFile();
        view.calls.clear();
        EXPECT_FALSE(app->chooseTrayMenuItem(item));
        ASSERT_TRUE(fileWritten());
        const TaskTable saved = savedTable();
        for (const Task& task : saved.tasks()) {
            EXPECT_EQ(task.enabled, enabled);
        }
        for (const Task& task : app->table().tasks()) {
            EXPECT_EQ(task.enabled, enabled);
        }
        EXPECT_EQ(view.calls, Calls{"refresh"});
    }
    EXPECT_TRUE(messages.questions.empty());
}

TEST_F(ActivityTest, ExitFromTheTrayMenuAsksAsClosingDoes) {
    start(true);
    messages.answers = {false, true};
    EXPECT_FALSE(app->chooseTrayMenuItem(forms::TrayMenuItem::Exit));
    EXPECT_TRUE(view.trayInstalled);
    EXPECT_TRUE(app->chooseTrayMenuItem(forms::TrayMenuItem::Exit));
    EXPECT_FALSE(view.trayInstalled);
    EXPECT_EQ(messages.questions, Calls(2, std::string(text::kCloseQuestion)));
    // A stray Enter says no.
    using Default = UserMessages::DefaultButton;
    EXPECT_EQ(messages.defaultButtons, (std::vector<Default>{Default::Cancel, Default::Cancel}));
    EXPECT_FALSE(fileWritten());
}

TEST_F(ActivityTest, ALaterStartAskingForTheStatusGetsTheReport) {
    startWithRule();
    app->runNow();
    view.calls.clear();
    const std::string answer = app->answerRequest(kStatusRequest);
    EXPECT_EQ(answer, statusReport(app->table(), app->history()));
    EXPECT_NE(answer.find("任务1\t启用"), std::string::npos) << answer;
    EXPECT_NE(answer.find("\t1\t结束\tvictim\t成功：启动结束成功！\n"), std::string::npos)
        << answer;
    // Asking changes nothing and shows nothing.
    EXPECT_TRUE(view.calls.empty());
}

}  // namespace
}  // namespace vardex::testing
