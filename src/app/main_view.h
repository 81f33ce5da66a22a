#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace vardex {

class SettingsModel;
class TaskEditorModel;

// What the application asks of the interface that shows it: the Qt main window, the console
// program, a native main window. Every call but `post` comes on the thread that runs the
// interface, and the interface calls the application back on that thread only.
class MainView {
public:
    virtual ~MainView() = default;

    // The period of the timer "时钟1", whose every tick calls Application::timerTick. Always
    // above 0.
    virtual void setTimerPeriod(std::int32_t milliseconds) = 0;

    // A single wake-up between two ticks: Application::wakeUp is called once, `milliseconds`
    // from now (0: as soon as the interface is free), replacing an earlier request; a negative
    // value cancels it.
    virtual void setWakeTimer(std::int32_t milliseconds) = 0;

    // Runs `work` on the interface's thread soon. Callable from any thread; work posted after the
    // interface has stopped may be dropped.
    virtual void post(std::function<void()> work) = 0;

    // Asks for the task list to be filled again from Application::taskRows(). Requests may be
    // coalesced and served later on the same thread; while the window is hidden they do nothing
    // (showing it asks again).
    virtual void refreshTaskList() = 0;

    // The notification-area icon: install removes it if it is shown, then adds it again.
    virtual void installTrayIcon() = 0;
    virtual void removeTrayIcon() = 0;

    // The check box "开机自动启动".
    virtual void setLogonChecked(bool checked) = 0;

    virtual bool isWindowShown() const = 0;
    // Visible, in the normal state, in front.
    virtual void showWindow() = 0;
    // Invisible and minimized: only the notification-area icon shows.
    virtual void hideWindow() = 0;

    // The modal windows; each returns when its window has closed.
    virtual void showTaskEditor(TaskEditorModel& editor) = 0;
    virtual void showSettingsWindow(SettingsModel& settings) = 0;

    // After the task editor stored the task at `position`: the list, once it shows the task,
    // scrolls its rows into view and selects its task row.
    virtual void revealTask(std::int32_t position) = 0;

    // The window "活动记录", not modal: Application::history(), newest first. Asked again while
    // it is open, it comes to the front.
    virtual void showHistoryWindow() = 0;
    // The history has new entries; an open history window shows them. Requests may be
    // coalesced.
    virtual void refreshHistory() = 0;

    // A short desktop notification (the desktop's notification service, a balloon on the tray
    // icon); nothing where there is none.
    virtual void showNotification(std::string_view title, std::string_view text) = 0;
};

// An interface without any window: every request is ignored. What the application talks to before
// its view is set, and the base of a view that has only some of these, such as the program that
// runs without a window.
class WindowlessView : public MainView {
public:
    void setTimerPeriod(std::int32_t) override {}
    void setWakeTimer(std::int32_t) override {}
    void post(std::function<void()>) override {}
    void refreshTaskList() override {}
    void installTrayIcon() override {}
    void removeTrayIcon() override {}
    void setLogonChecked(bool) override {}
    bool isWindowShown() const override { return false; }
    void showWindow() override {}
    void hideWindow() override {}
    void showTaskEditor(TaskEditorModel&) override {}
    void showSettingsWindow(SettingsModel&) override {}
    void revealTask(std::int32_t) override {}
    void showHistoryWindow() override {}
    void refreshHistory() override {}
    void showNotification(std::string_view, std::string_view) override {}
};

}  // namespace vardex
