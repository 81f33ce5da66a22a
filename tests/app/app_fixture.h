#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/forms.h"
#include "app/main_view.h"
#include "app/settings_model.h"
#include "app/task_editor_model.h"
#include "core/config_file.h"
#include "support/fake_event_source.h"
#include "support/fake_logon_backend.h"
#include "support/fake_process_platform.h"
#include "support/fake_user_messages.h"
#include "support/settable_clock.h"
#include "support/task_builders.h"
#include "support/temp_folder.h"

namespace vardex::testing {

// An interface that records what the application asks of it, in order, and runs the modal
// windows through the test's own hands.
class RecordingView final : public MainView {
public:
    std::vector<std::string> calls;
    std::int32_t timerPeriod = forms::kDesignedTimerPeriodMs;
    // How many tasks the table held when the timer got its period.
    std::int32_t tasksWhenTimerSet = -1;
    bool shown = false;
    bool trayInstalled = false;
    bool logonChecked = false;
    const TaskTable* table = nullptr;
    std::function<void(TaskEditorModel&)> onTaskEditor;
    std::function<void(SettingsModel&)> onSettings;
    // The delay of the wake-up asked for last; nullopt when none is asked for.
    std::optional<std::int32_t> wakeTimer;

    void setTimerPeriod(std::int32_t milliseconds) override {
        timerPeriod = milliseconds;
        tasksWhenTimerSet = table != nullptr ? table->count() : -1;
        calls.push_back("timer " + std::to_string(milliseconds));
    }
    void setWakeTimer(std::int32_t milliseconds) override {
        wakeTimer.reset();
        if (milliseconds >= 0) {
            wakeTimer = milliseconds;
        }
    }
    // Work posted from any thread waits until the test runs it, as it would wait for the
    // interface's thread.
    void post(std::function<void()> work) override {
        const std::lock_guard lock(m_postedMutex);
        m_posted.push_back(std::move(work));
    }
    std::size_t postedCount() {
        const std::lock_guard lock(m_postedMutex);
        return m_posted.size();
    }
    void runPosted() {
        std::vector<std::function<void()>> work;
        {
            const std::lock_guard lock(m_postedMutex);
            work.swap(m_posted);
        }
        for (const auto& item : work) {
            item();
        }
    }
    void refreshTaskList() override { calls.emplace_back("refresh"); }
    void installTrayIcon() override {
        trayInstalled = true;
        calls.emplace_back("tray on");
    }
    void removeTrayIcon() override {
        trayInstalled = false;
        calls.emplace_back("tray off");
    }
    void setLogonChecked(bool checked) override {
        logonChecked = checked;
        calls.emplace_back(checked ? "box on" : "box off");
    }
    bool isWindowShown() const override { return shown; }
    void showWindow() override {
        shown = true;
        calls.emplace_back("show");
    }
    void hideWindow() override {
        shown = false;
        calls.emplace_back("hide");
    }
    void showTaskEditor(TaskEditorModel& editor) override {
        calls.push_back("editor " + std::to_string(editor.editedTaskId()));
        if (onTaskEditor) {
            onTaskEditor(editor);
        }
    }
    void showSettingsWindow(SettingsModel& settings) override {
        calls.emplace_back("settings");
        if (onSettings) {
            onSettings(settings);
        }
    }
    void revealTask(std::int32_t position) override {
        calls.push_back("reveal " + std::to_string(position));
    }
    void showHistoryWindow() override { calls.emplace_back("history"); }
    void refreshHistory() override { calls.emplace_back("history refresh"); }
    void showNotification(std::string_view title, std::string_view text) override {
        calls.push_back("notify " + std::string(title) + ": " + std::string(text));
    }

private:
    std::mutex m_postedMutex;
    std::vector<std::function<void()>> m_posted;
};

// The application over a fake process table, a settable clock, a logon registration in memory,
// recorded messages and a recording view, with its configuration file in a folder of its own.
class AppTest : public ::testing::Test {
protected:
    AppTest() {
        auto fakePlatform = std::make_unique<FakeProcessPlatform>();
        auto fakeClock = std::make_unique<SettableClock>();
        auto fakeLogon = std::make_unique<FakeLogonBackend>();
        platform = fakePlatform.get();
        clock = fakeClock.get();
        logon = fakeLogon.get();
        app = std::make_unique<Application>(
            ApplicationParts{ConfigFile(configPath), messages, std::move(fakePlatform),
                             std::move(fakeClock), std::move(fakeLogon), events.factory()});
        app->setView(view);
        view.table = &app->table();
    }

    // The file the program finds at start.
    void writeConfig(const std::vector<Task>& tasks, std::int32_t interval = 5000,
                     const ConfigOptions& options = {}) {
        TaskTable table;
        for (const Task& task : tasks) {
            table.append(task);
        }
        ASSERT_TRUE(ConfigFile(configPath).saveConfig(table, interval, options));
    }

    // Three tasks: the first with two conditions and an action (three rows), the second disabled
    // with one condition and no action, the third with one condition and two actions.
    void writeThreeTasks() {
        Task first = makeTask({exists("a.exe")}, {endAction("x.exe")});
        first.conditions.push_back(
            Condition{ConditionJoin::And, "b.exe", ProcessPresence::NotExists, ""});
        writeConfig({first, makeTask({exists("c.exe")}, {}, false),
                     makeTask({exists("d.exe")}, {endAction("y.exe"), endAction("z.exe")})});
    }

    // Starts the program; what start-up asked of the view is forgotten.
    void start(bool hidden = false) {
        app->startUp(hidden);
        view.calls.clear();
        forgetFile();
    }

    // Removes the file, so that any later save shows.
    void forgetFile() { std::filesystem::remove(configPath); }
    bool fileWritten() const { return std::filesystem::exists(configPath); }
    // What a later start would read from the file.
    TaskTable savedTable(std::int32_t* interval = nullptr) const {
        TaskTable table;
        std::int32_t period = 0;
        EXPECT_TRUE(fileWritten());
        if (fileWritten()) {
            ConfigFile(configPath).loadConfig(table, period);
        }
        if (interval != nullptr) {
            *interval = period;
        }
        return table;
    }

    // The detection settings a later start would read from the file.
    DetectionSettings savedDetection() const {
        TaskTable table;
        std::int32_t period = 0;
        ConfigOptions options{false, {false, -1}};
        EXPECT_TRUE(fileWritten());
        ConfigFile(configPath).loadConfig(table, period, {}, &options);
        return options.detection;
    }

    // The `itemValue` of the list's row `row` (from 0), as the interface would pass it.
    std::int32_t itemValueOfRow(std::size_t row) const { return app->taskRows().at(row).itemValue; }

    TempFolder folder;
    std::string configPath = (folder / "vardex.config").string();
    FakeUserMessages messages;
    FakeProcessPlatform* platform = nullptr;
    SettableClock* clock = nullptr;
    FakeLogonBackend* logon = nullptr;
    FakeEventSources events;
    RecordingView view;
    std::unique_ptr<Application> app;
};

}  // namespace vardex::testing
