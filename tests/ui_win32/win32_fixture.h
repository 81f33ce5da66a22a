#pragma once

// The Win32 interface's tests drive the real windows as a user's clicks arrive: controls found by
// their identifiers, buttons clicked with BM_CLICK, menu items picked with WM_COMMAND, text typed
// with WM_SETTEXT, list rows read back with LVM_GETITEMTEXTW. Messages to the user go to a
// recorder, and questions get scripted answers.

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/application.h"
#include "app/forms.h"
#include "core/config_file.h"
#include "support/fake_logon_backend.h"
#include "support/fake_process_platform.h"
#include "support/fake_user_messages.h"
#include "support/settable_clock.h"
#include "support/task_builders.h"
#include "support/temp_folder.h"
#include "ui_win32/form_controls.h"
#include "ui_win32/main_window.h"
#include "ui_win32/message_loop.h"

namespace vardex::testing {

// Lets the windows handle what waits for them: posted refreshes, hides after a minimize.
inline void settle() {
    for (int i = 0; i < 5; ++i) {
        win32::pumpPendingMessages();
        Sleep(1);
    }
}

inline std::string textOf(HWND window) {
    return win32::windowText(window);
}

inline void typeInto(HWND edit, std::string_view text) {
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(win32::wide(text).c_str()));
}

inline void click(HWND button) {
    ASSERT_NE(button, nullptr);
    SendMessageW(button, BM_CLICK, 0, 0);
}

// The control's rectangle in its parent's client area.
inline RECT placeOf(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Every row of a report list, each cell as the list hands it out.
inline std::vector<std::vector<std::string>> listRows(HWND list) {
    const int columns = Header_GetItemCount(ListView_GetHeader(list));
    std::vector<std::vector<std::string>> rows;
    for (int row = 0; row < ListView_GetItemCount(list); ++row) {
        std::vector<std::string>& cells = rows.emplace_back();
        for (int column = 0; column < columns; ++column) {
            wchar_t buffer[512] = {};
            LVITEMW item{};
            item.iSubItem = column;
            item.pszText = buffer;
            item.cchTextMax = static_cast<int>(std::size(buffer));
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                         reinterpret_cast<LPARAM>(&item));
            cells.push_back(win32::utf8Of(buffer));
        }
    }
    return rows;
}

// Whether the shell shows the window's icon: only an icon it has can be changed.
inline bool iconInShell(HWND owner) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = owner;
    data.uID = 1;
    data.uFlags = NIF_TIP;
    wcscpy(data.szTip, L"probe");
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// A visible top-level window of this thread with that title, or null.
inline HWND openWindow(std::string_view title) {
    struct Search {
        std::wstring title;
        HWND found = nullptr;
    } search{win32::wide(title), nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM context) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(context);
            wchar_t text[256] = {};
            GetWindowTextW(window, text, static_cast<int>(std::size(text)));
            if (IsWindowVisible(window) && s.title == text) {
                s.found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Runs `open`, which opens a modal window titled `title` and returns when it has closed; once
// the window shows, `inside` runs from within its loop, as a user's clicks arrive. `inside` must
// close it. A window that never opens fails the test after a few seconds.
inline void whileModal(std::string_view title, const std::function<void()>& open,
                       const std::function<void(HWND)>& inside) {
    struct Pending {
        std::wstring title;
        std::function<void(HWND)> inside;
        int ticks = 0;
        bool ran = false;
    };
    static thread_local Pending* t_pending = nullptr;
    Pending pending{win32::wide(title), inside, 0, false};
    t_pending = &pending;
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
        Pending* p = t_pending;
        if (p == nullptr || p->ran) {
            return;
        }
        HWND window = openWindow(win32::utf8Of(p->title));
        if (window == nullptr) {
            if (++p->ticks > 500) {
                KillTimer(nullptr, id);
            }
            return;
        }
        p->ran = true;
        KillTimer(nullptr, id);
        p->inside(window);
    });
    open();
    KillTimer(nullptr, timer);
    t_pending = nullptr;
    EXPECT_TRUE(pending.ran) << "the window " << title << " never opened";
}

// The application over a fake process table, a settable clock and a logon registration in
// memory, with recorded messages and its configuration file in a folder of its own, and the
// Win32 main window as its view.
class Win32Test : public ::testing::Test {
protected:
    ~Win32Test() override {
        window.reset();
        app.reset();
        // A close leaves its WM_QUIT; the next test starts without it.
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    void writeConfig(const std::vector<Task>& tasks, std::int32_t interval = 5000) {
        TaskTable table;
        for (const Task& task : tasks) {
            table.append(task);
        }
        ASSERT_TRUE(ConfigFile(configPath).saveConfig(table, interval));
    }

    // The program as its main() wires it, started; the file is then removed, so that any save
    // shows. Once per test.
    win32::MainWindow& start(bool hidden = false) {
        app = std::make_unique<Application>(
            ApplicationParts{ConfigFile(configPath), messages, std::move(ownPlatform),
                             std::move(ownClock), std::move(ownLogon)});
        window = std::make_unique<win32::MainWindow>(*app, GetModuleHandleW(nullptr));
        app->setView(*window);
        app->startUp(hidden);
        settle();
        std::filesystem::remove(configPath);
        return *window;
    }

    HWND mainWindow() const { return window->handle(); }
    HWND control(const forms::Control& control) const {
        return GetDlgItem(mainWindow(), win32::controlId(forms::kMainWindow, control.name));
    }
    HWND list() const { return control(forms::kTaskList); }

    void selectRow(int row) {
        ListView_SetItemState(list(), row, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
    }
    // An item of the list's pop-up menu, as the menu sends it.
    void chooseListMenuItem(std::string_view item) {
        for (std::size_t i = 0; i < forms::kListMenuItems.size(); ++i) {
            if (forms::kListMenuItems[i] == item) {
                SendMessageW(mainWindow(), WM_COMMAND,
                             MAKEWPARAM(win32::kListMenuFirstId + static_cast<int>(i), 0), 0);
            }
        }
        settle();
    }
    void chooseTrayMenuItem(forms::TrayMenuItem item) {
        for (std::size_t i = 0; i < forms::kTrayMenu.size(); ++i) {
            if (forms::kTrayMenu[i].item == item) {
                SendMessageW(mainWindow(), WM_COMMAND,
                             MAKEWPARAM(win32::kTrayMenuFirstId + static_cast<int>(i), 0), 0);
            }
        }
        settle();
    }
    void trayEvent(UINT mouseMessage) {
        SendMessageW(mainWindow(), win32::kTrayMessage, 1, mouseMessage);
        settle();
    }

    bool fileWritten() const { return std::filesystem::exists(configPath); }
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
    // The program's own settings as the file keeps them.
    ConfigOptions savedOptions() const {
        TaskTable table;
        std::int32_t period = 0;
        ConfigOptions options;
        EXPECT_TRUE(fileWritten());
        if (fileWritten()) {
            ConfigFile(configPath).loadConfig(table, period, {}, &options);
        }
        return options;
    }

    TempFolder folder{"vardex-win32"};
    std::string configPath = (folder / "vardex.config").string();
    FakeUserMessages messages;
    std::unique_ptr<FakeProcessPlatform> ownPlatform = std::make_unique<FakeProcessPlatform>();
    std::unique_ptr<SettableClock> ownClock = std::make_unique<SettableClock>();
    std::unique_ptr<FakeLogonBackend> ownLogon = std::make_unique<FakeLogonBackend>();
    FakeProcessPlatform* platform = ownPlatform.get();
    SettableClock* clock = ownClock.get();
    FakeLogonBackend* logon = ownLogon.get();
    std::unique_ptr<Application> app;
    std::unique_ptr<win32::MainWindow> window;
};

}  // namespace vardex::testing
