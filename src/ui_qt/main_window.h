#pragma once

#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "app/forms.h"
#include "app/main_view.h"

class QCheckBox;
class QMenu;
class QTableView;
class QTimer;

namespace vardex {

class Application;
class HistoryWindow;
class TaskListModel;
class TrayIcon;

// What the desktop offers; tests fix it.
struct DesktopTray {
    // Whether minimizing may hide the window into the notification area; by default whether the
    // desktop has one.
    std::function<bool()> available = {};
    // Whether the tray reports single activations only; by default the desktop is asked.
    std::function<bool()> singleActivation = {};
};

// The program's main window over the application: the task list with its pop-up menu, the
// buttons, the timer and the notification-area icon with its menu, all forwarding to the
// application. It also owns the history window.
class MainWindow final : public QWidget, public MainView {
    Q_OBJECT
public:
    explicit MainWindow(Application& app, DesktopTray tray = {});
    ~MainWindow() override;

    // MainView. Refresh requests are coalesced and carried out on the UI thread; while the
    // window is hidden they do nothing, and every showing refreshes.
    void setTimerPeriod(std::int32_t milliseconds) override;
    void setWakeTimer(std::int32_t milliseconds) override;
    void post(std::function<void()> work) override;
    void refreshTaskList() override;
    void installTrayIcon() override;
    void removeTrayIcon() override;
    void setLogonChecked(bool checked) override;
    bool isWindowShown() const override { return isVisible(); }
    void showWindow() override;
    void hideWindow() override;
    void showTaskEditor(TaskEditorModel& editor) override;
    void showSettingsWindow(SettingsModel& settings) override;
    void revealTask(std::int32_t position) override;
    void showHistoryWindow() override;
    void refreshHistory() override;
    void showNotification(std::string_view title, std::string_view text) override;

    // The `itemValue` of the selected row; 0 when no row is selected.
    std::int32_t selectedItemValue() const;
    // Null until it was first opened.
    HistoryWindow* historyWindow() const { return m_historyWindow.get(); }

signals:
    // The user confirmed closing: the program is to end.
    void closeConfirmed();

protected:
    void setVisible(bool visible) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The list's keys: Enter edits, Delete removes, the Menu key and Shift+F10 open its menu;
    // entered by Tab, it selects a row so that the focus shows.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The controls are made before the first showing: a window that stays hidden (the normal
    // case at logon) never loads fonts or lays out text.
    void ensureForm();
    void setUpList();
    void fillTaskList();
    void popUpListMenu(const QPoint& viewportPos);
    // The menu for the keyboard: below the selected row, or at the list's top without one.
    void popUpListMenuAtSelection();
    void scrollToRevealedTask();
    void chooseTrayMenuItem(forms::TrayMenuItem item);

    Application& m_app;
    DesktopTray m_tray;
    TaskListModel* m_model = nullptr;
    QTableView* m_list = nullptr;
    QMenu* m_listMenu = nullptr;
    QCheckBox* m_logonBox = nullptr;
    bool m_logonChecked = false;
    QTimer* m_timer = nullptr;
    QTimer* m_wakeTimer = nullptr;
    TrayIcon* m_trayIcon = nullptr;
    std::unique_ptr<HistoryWindow> m_historyWindow;
    std::atomic<bool> m_refreshPending{false};
    std::int32_t m_revealedTask = 0;
};

}  // namespace vardex
