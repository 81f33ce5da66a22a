#pragma once

#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/task.h"
#include "monitor/monitor_cycle.h"
#include "system/logon_task.h"

class QCheckBox;
class QMenu;
class QTableView;
class QTimer;

namespace vardex {

class MessageBoxes;
class TaskListModel;
class TrayIcon;

// What the main window works on. `main` owns all of it; tests pass fakes.
struct MainWindowServices {
    TaskTable& table;
    std::int32_t& interval;
    MonitorCycle& cycle;
    MessageBoxes& messages;
    LogonTaskSwitch& logon;
    // Writes the interval and the whole task table to the configuration file.
    std::function<void()> saveConfig;
    // Whether minimizing may hide the window into the notification area; by default whether the
    // desktop has one.
    std::function<bool()> trayAvailable = {};
    // Whether the tray reports single activations only; by default the desktop is asked.
    std::function<bool()> singleActivationTray = {};
};

// Loads the configuration; calls `onInterval` with the interval before any task is read.
using ConfigLoader = std::function<void(const std::function<void(std::int32_t)>& onInterval)>;

// The program's main window "Vardex v2.2 by Brisko": the task list with its pop-up menu, the
// buttons, the timer that drives the monitoring cycle and the notification-area icon.
class MainWindow final : public QWidget, public MonitorHost {
    Q_OBJECT
public:
    static constexpr std::int32_t kDesignedTimerPeriodMs = 5000;

    explicit MainWindow(MainWindowServices services);
    ~MainWindow() override;

    // The task editor: called with 0 for a new task, otherwise with the task's position. Until
    // one is set, "编辑" and "添加任务" do nothing.
    void setTaskEditorOpener(std::function<void(std::int32_t taskId)> opener);

    // The rest of the window's creation: load the configuration, hide the window when the
    // program was started with an argument, set the logon check box, install the tray icon.
    // The caller shows the window afterwards unless `startHidden`.
    void startUp(bool startHidden, const ConfigLoader& loadConfig);

    void setTimerPeriod(std::int32_t milliseconds);

    // MonitorHost. Refresh requests are coalesced and carried out on the UI thread; while the
    // window is hidden they do nothing, and every showing refreshes.
    void refreshTaskList() override;
    void installTrayIcon() override;
    void removeTrayIcon();

    // The tray icon's activation: hide when visible, otherwise show in the normal state.
    void toggleShown();
    // Another start of the program asked for the window.
    void bringToFront();

    // The task of the selected row (its position), or 0 when nothing usable is selected.
    std::int32_t selectedTask() const;
    void toggleSelectedTask();
    void editSelectedTask();
    void removeSelectedTask();
    void addTask();
    void stopAll();
    void showHelp();
    void openSettingsWindow();

signals:
    // The user confirmed closing: the program is to end.
    void closeConfirmed();

protected:
    void setVisible(bool visible) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The controls are made before the first showing: a window that stays hidden (the normal
    // case at logon) never loads fonts or lays out text.
    void ensureForm();
    void fillTaskList();
    void popUpListMenu(const QPoint& viewportPos);
    bool trayAvailable() const;

    MainWindowServices m_services;
    std::function<void(std::int32_t)> m_openTaskEditor;
    TaskListModel* m_model = nullptr;
    QTableView* m_list = nullptr;
    QMenu* m_listMenu = nullptr;
    QCheckBox* m_logonBox = nullptr;
    std::unique_ptr<LogonTaskView> m_logonView;
    bool m_logonRegistered = false;
    QTimer* m_timer = nullptr;
    TrayIcon* m_tray = nullptr;
    std::atomic<bool> m_refreshPending{false};
};

}  // namespace vardex
