#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/main_view.h"
#include "app/task_rows.h"

namespace vardex {
class Application;
}

namespace vardex::win32 {

class HistoryWindow;
class TrayIcon;

// Commands of the main window's menus, beside the controls' identifiers.
inline constexpr int kListMenuFirstId = 40001;  // the list's pop-up menu, in form order
inline constexpr int kTrayMenuFirstId = 40101;  // the tray menu, in form order
// The identifier of the form's timer (forms::kTimer).
inline constexpr UINT_PTR kCycleTimerId = 1;
// A single wake-up between two ticks (a change of processes, the end of a grace after an exit).
inline constexpr UINT_PTR kWakeTimerId = 2;
// The tray icon's events.
inline constexpr UINT kTrayMessage = WM_APP + 1;

// The program's main window over the application: the task list with its pop-up menu, the
// buttons, the check box, the form's timer and the notification-area icon with its menu, all
// forwarding to the application. It also owns the history window.
class MainWindow final : public MainView {
public:
    // Makes the window, hidden, with every control of its form.
    MainWindow(Application& app, HINSTANCE instance);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND handle() const { return m_window; }
    // Set once the user confirmed the close and the window is gone: the program ends.
    bool closed() const { return m_window == nullptr; }

    // MainView. Refresh requests are coalesced and carried out from the message loop; while the
    // window is hidden they do nothing, and every showing refreshes.
    void setTimerPeriod(std::int32_t milliseconds) override;
    void setWakeTimer(std::int32_t milliseconds) override;
    // Runs `work` on the window's thread, from its message loop; callable from any thread.
    // Dropped when the window is gone by then.
    void post(std::function<void()> work) override;
    void refreshTaskList() override;
    void installTrayIcon() override;
    void removeTrayIcon() override;
    void setLogonChecked(bool checked) override;
    bool isWindowShown() const override;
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
    // What the list shows, one entry per row.
    const std::vector<TaskListRow>& shownRows() const { return m_rows; }
    std::int32_t timerPeriod() const { return m_timerPeriod; }
    bool trayIconInstalled() const;
    // Null until it was first opened.
    HistoryWindow* historyWindow() const { return m_historyWindow.get(); }

    // Ends the program as a confirmed close does, without asking: the session ends.
    void closeWithoutAsking();

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void makeControls();
    void onCommand(int id, int code);
    LRESULT onNotify(const NMHDR& header);
    void onTrayEvent(UINT mouseMessage);
    void popUpListMenu(POINT at);
    void popUpListMenuAtSelection();
    void popUpTrayMenu();
    void fillTaskList();
    void applyDpi(UINT dpi);
    void scrollToRevealedTask();

    Application& m_app;
    HWND m_window = nullptr;
    HWND m_list = nullptr;
    HWND m_logonBox = nullptr;
    HFONT m_font = nullptr;
    std::unique_ptr<TrayIcon> m_tray;
    std::unique_ptr<HistoryWindow> m_historyWindow;
    std::vector<TaskListRow> m_rows;
    // The text a list cell handed out last: the list reads it after the notification returns.
    std::wstring m_cellText;
    std::int32_t m_timerPeriod = 0;
    std::int32_t m_revealedTask = 0;
    std::atomic<bool> m_refreshPending{false};
    // Where work posted from other threads goes: the window while it exists. Read off the
    // window's thread, so kept apart from m_window.
    std::atomic<HWND> m_postTarget{nullptr};
};

}  // namespace vardex::win32
