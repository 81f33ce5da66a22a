#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/change_detection.h"
#include "app/forms.h"
#include "app/history.h"
#include "app/main_view.h"
#include "app/task_rows.h"
#include "core/config_file.h"
#include "core/detection_settings.h"
#include "core/task.h"
#include "monitor/clock.h"
#include "monitor/engine.h"
#include "platform/process.h"
#include "system/logon_task.h"

namespace vardex {

class UserMessages;

// The first step of every start: the program's own folder becomes the working folder, against
// which started programs and a configuration path without a folder resolve.
void enterProgramFolder(std::string_view executablePath);

// What the application is made of. By default the system's own parts; tests pass a fake process
// table, a settable clock and a logon registration in memory.
struct ApplicationParts {
    ConfigFile config;
    UserMessages& messages;
    std::unique_ptr<ProcessPlatform> platform = createSystemProcessPlatform();
    std::unique_ptr<Clock> clock = std::make_unique<SystemClock>();
    std::unique_ptr<LogonBackend> logonBackend = createSystemLogonBackend();
    ProcessEventSourceFactory eventSources = [](ProcessEventSource::Changed changed) {
        return createProcessEventSource(std::move(changed));
    };
};

// The program without its windows: the task table, `interval`, the configuration file, the
// monitoring engine and start at logon, the start-up sequence, the one route to saving, and every
// command of the main window. An interface (MainView) shows it and forwards the user's events to
// it; everything here runs on that interface's thread.
class Application final : public MonitorHost {
public:
    explicit Application(ApplicationParts parts);
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The interface, before startUp. It must outlive the application's use of it, which ends
    // with shutDown.
    void setView(MainView& view);
    // Stops the work that runs on threads of its own and posts to the interface (the process
    // events); after it the interface may go.
    void shutDown() { m_changes.stop(); }

    const TaskTable& table() const { return m_table; }
    TaskTable& table() { return m_table; }
    std::int32_t interval() const { return m_interval; }
    const ConfigFile& config() const { return m_config; }
    // The program's own settings, kept in the configuration file after the tasks.
    const ConfigOptions& options() const { return m_options; }
    const DetectionSettings& detectionSettings() const { return m_options.detection; }
    // What the rules did since the program started.
    const History& history() const { return m_history; }
    // The mode of the last opening of the task editor (0: a new task); it outlives the editor.
    std::int32_t editedTaskId() const { return m_editedTaskId; }

    // Loads the configuration (the timer takes the interval before any task is read), hides the
    // window when the program was started hidden, sets the logon check box, installs the tray
    // icon, then shows the window unless hidden.
    void startUp(bool startHidden);

    // Writes the interval and the whole task table to the configuration file. Every change the
    // user makes is saved through here; the monitoring cycle never saves.
    void saveConfig();

    // What the task list shows now.
    std::vector<TaskListRow> taskRows() const { return buildTaskRows(m_table); }

    // A tick of the timer "时钟1".
    void timerTick() { m_engine.cycle.timerTick(); }
    // The wake-up between two ticks that the application asked for (MainView::setWakeTimer).
    void wakeUp() { m_changes.wakeUp(); }

    // The task a list row stands for: its `itemValue`, or 0 when that names no task. The list can
    // lag behind the table by one refresh, and a row of a task that is gone is no task.
    std::int32_t selectedTask(std::int32_t itemValue) const;

    // The list menu's items, given the selected row's `itemValue` (0 when no row is selected).
    // Each does nothing when that names no task.
    void toggleTask(std::int32_t itemValue);
    void editTask(std::int32_t itemValue);
    // After the question "您确定要移除该项目吗？"; Cancel changes nothing.
    void removeTask(std::int32_t itemValue);

    // The buttons.
    void addTask();
    void stopAll();
    // The inverse of stopAll: every task enabled, saved.
    void enableAll();
    void runNow() { m_engine.cycle.runNow(); }
    void openSettingsWindow();
    void openHistoryWindow();
    void showHelp();
    // A click of the check box "开机自动启动", with its state after the click.
    void applyLogonTask(bool checkedAfterClick);

    // The tray icon's activation: hide the window when it shows, otherwise show it.
    void toggleShown();
    // Show the window, refreshed.
    void showWindow();

    // The window is to close. Asks first, with Cancel as the default answer; true when the user
    // agreed, and the tray icon is then gone: the program ends. Nothing is saved on the way out.
    bool confirmClose();

    // An item of the tray icon's menu. True when the program is to end (Exit, confirmed).
    bool chooseTrayMenuItem(forms::TrayMenuItem item);

    // A request from a later start of the program; the answer to send back.
    std::string answerRequest(std::string_view request);

    // MonitorHost: the engine's calls into the interface, and what the rules did, which goes
    // into the history (and to the desktop when notifications are on).
    void refreshTaskList() override;
    void installTrayIcon() override;
    void taskEvaluated(const Task& task, bool heldBefore, bool holdsNow) override;

private:
    class LogonBox;

    void setTimerPeriod(std::int32_t milliseconds);
    void openTaskEditor(std::int32_t taskId);

    ConfigFile m_config;
    UserMessages& m_messages;
    TaskTable m_table;
    std::int32_t m_interval = 0;
    ConfigOptions m_options;
    History m_history;
    MonitorEngine m_engine;
    ChangeDetection m_changes;
    LogonTaskSwitch m_logon;
    std::unique_ptr<LogonBox> m_logonBox;
    MainView* m_view;
    std::int32_t m_editedTaskId = 0;
};

}  // namespace vardex
