/*
 * Runs the program's main window. Its controls come from forms::kMainWindow, and handleMessage
 * turns timers, clicks, list notifications and tray events into calls on the Application, which
 * calls back into the view methods below. The task list is virtual: fillTaskList() copies the
 * application's rows into m_rows only when they differ, and the list reads cells, tooltips and
 * colours from m_rows. Work from other threads arrives through post(), which hands a heap
 * std::function to the window's queue. List refreshes are coalesced with m_refreshPending, and
 * destroying the window ends the message loop through PostQuitMessage.
 */
#include "ui_win32/main_window.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdio>

#include "app/application.h"
#include "app/forms.h"
#include "ui_win32/form_controls.h"
#include "ui_win32/history_window.h"
#include "ui_win32/settings_window.h"
#include "ui_win32/task_editor_window.h"
#include "ui_win32/tray_icon.h"

namespace vardex::win32 {

namespace {

constexpr wchar_t kClassName[] = L"VardexMainWindow";
constexpr UINT kRefreshMessage = WM_APP + 2;
constexpr UINT kHideIfMinimizedMessage = WM_APP + 3;
// lParam of this message carries an owned std::function<void()>* made by post().
constexpr UINT kPostedWorkMessage = WM_APP + 4;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// The menu opens this far to the right of and below the mouse pointer.
constexpr int kMenuOffset = 3;

// Ids follow the form's order rule, so GetDlgItem finds what makeControls() made.
int idOf(const forms::Control& control) {
    return controlId(forms::kMainWindow, control.name);
}

// A control that names a parent group box is placed relative to that box's top-left. An empty
// parent, or a name that no control has, means the window's own client area.
POINT offsetOf(const forms::Control& control) {
    for (const forms::Control& group : forms::kMainWindow.controls) {
        if (!control.parent.empty() && group.name == control.parent) {
            return {group.rect.left, group.rect.top};
        }
    }
    return {0, 0};
}

void registerClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // Double clicks of the tray icon come as WM_LBUTTONDBLCLK only to windows that take them.
    windowClass.style = CS_DBLCLKS;
    // No object pointer rides in with CreateWindowExW here. The constructor therefore swaps in
    // windowProc once the window exists, and the messages of creation go to the default procedure.
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    // Registered once per process; a second registration fails harmlessly.
    RegisterClassExW(&windowClass);
}

}  // namespace

MainWindow::MainWindow(Application& app, HINSTANCE instance) : m_app(app) {
    registerClass(instance);
    const SIZE client = formClientSize(forms::kMainWindow);
    m_window = CreateWindowExW(
        WS_EX_CONTROLPARENT, kClassName, wide(forms::kMainWindow.title).c_str(), kStyle,
        CW_USEDEFAULT, CW_USEDEFAULT, client.cx, client.cy, nullptr, nullptr, instance, nullptr);
    if (m_window == nullptr) {
        std::fprintf(stderr, "vardex: the main window could not be made (%lu)\n", GetLastError());
        return;
    }
    // The pointer is stored before the procedure is swapped, so windowProc never sees this window
    // without its object.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&windowProc));
    // post() reads m_postTarget rather than m_window. It is cleared at WM_NCDESTROY, after which
    // posted work is dropped and freed.
    m_postTarget = m_window;
    const UINT dpi = dpiOf(m_window);
    placeWindow(m_window, forms::kMainWindow.rect, client.cx, client.cy);
    SendMessageW(m_window, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(programIcon(SM_CXICON, dpi)));
    SendMessageW(m_window, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(programIcon(SM_CXSMICON, dpi)));
    makeControls();
    // The tray icon needs this window as the target of kTrayMessage, so it is made after the
    // window.
    m_tray = std::make_unique<TrayIcon>(m_window, kTrayMessage);
    // Runs from the window's creation until the configuration sets another period.
    setTimerPeriod(forms::kDesignedTimerPeriodMs);
}

MainWindow::~MainWindow() {
    m_historyWindow.reset();
    if (m_window != nullptr) {
        // Gone without a close (a test, a failed start): nothing may call back into this object.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        m_tray.reset();
        DestroyWindow(m_window);
    }
    if (m_font != nullptr) {
        DeleteObject(m_font);
    }
}

// Controls are made in the form's order, which gives the ids that controlId() expects. If the form
// has several group boxes, only the last one made is sent to the bottom.
void MainWindow::makeControls() {
    const UINT dpi = dpiOf(m_window);
    m_font = createDialogFont(dpi);
    HWND group = nullptr;
    for (const forms::Control& control : forms::kMainWindow.controls) {
        HWND made = makeControl(m_window, control, idOf(control), dpi, m_font, offsetOf(control));
        if (control.kind == forms::ControlKind::GroupBox) {
            group = made;
        }
    }
    // The group box's buttons lie on the window itself, over the box: the box stays behind
    // them, and their clicks come straight to this window.
    if (group != nullptr) {
        SetWindowPos(group, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    m_list = GetDlgItem(m_window, idOf(forms::kTaskList));
    m_logonBox = GetDlgItem(m_window, idOf(forms::kLogonCheckBox));
    setUpReportList(m_list, forms::kTaskListColumns, dpi);
}

// On a DPI change, a new font goes to every control, each control moves to its scaled rectangle,
// and the task list's columns take scaled widths. The old font is deleted only after no control
// uses it any more.
void MainWindow::applyDpi(UINT dpi) {
    HFONT old = m_font;
    m_font = createDialogFont(dpi);
    for (const forms::Control& control : forms::kMainWindow.controls) {
        HWND window = GetDlgItem(m_window, idOf(control));
        if (window == nullptr) {
            continue;
        }
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
        placeControl(window, control.rect, dpi, offsetOf(control));
    }
    // Widths are in the forms' 96-DPI pixels: at 144 DPI, a 100-pixel column becomes 150.
    for (std::size_t i = 0; i < forms::kTaskListColumns.size(); ++i) {
        ListView_SetColumnWidth(m_list, static_cast<int>(i),
                                scaled(forms::kTaskListColumns[i].width, dpi));
    }
    if (old != nullptr) {
        DeleteObject(old);
    }
}

// Until the constructor stores the object, and after WM_NCDESTROY or the destructor clears it,
// messages go to DefWindowProcW.
LRESULT CALLBACK MainWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->handleMessage(message, wParam, lParam);
}

LRESULT MainWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER:
            // kCycleTimerId repeats with the configured period; kWakeTimerId is a single wake-up
            // armed by setWakeTimer().
            if (wParam == kCycleTimerId) {
                m_app.timerTick();
            } else if (wParam == kWakeTimerId) {
                // Once: the next wake-up is asked for again when it is needed.
                KillTimer(m_window, kWakeTimerId);
                m_app.wakeUp();
            }
            return 0;
        case WM_COMMAND:
            onCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_NOTIFY:
            return onNotify(*reinterpret_cast<const NMHDR*>(lParam));
        case WM_CONTEXTMENU:
            if (reinterpret_cast<HWND>(wParam) == m_list) {
                // -1 comes from the keyboard (the menu key or Shift+F10) and carries no mouse
                // position, so the menu opens at the selection.
                if (lParam == -1) {
                    popUpListMenuAtSelection();
                } else {
                    popUpListMenu({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
                }
                return 0;
            }
            // Context menus anywhere else go on to DefWindowProcW.
            break;
        case kTrayMessage:
            onTrayEvent(static_cast<UINT>(LOWORD(lParam)));
            return 0;
        case kRefreshMessage:
            // Cleared before filling, so a refresh asked for during the fill posts again instead
            // of being lost.
            m_refreshPending = false;
            fillTaskList();
            return 0;
        case WM_SIZE:
            // Minimizing hides the window into the notification area, once the state change
            // itself is over.
            if (wParam == SIZE_MINIMIZED) {
                PostMessageW(m_window, kHideIfMinimizedMessage, 0, 0);
            }
            break;
        case kPostedWorkMessage: {
            // Ownership comes back from post(): the unique_ptr deletes the function after it has
            // run.
            const std::unique_ptr<std::function<void()>> work(
                reinterpret_cast<std::function<void()>*>(lParam));
            (*work)();
            return 0;
        }
        case kHideIfMinimizedMessage:
            // Checked again when the message arrives, since a restore in between leaves the window
            // shown.
            if (IsIconic(m_window) && IsWindowVisible(m_window)) {
                ShowWindow(m_window, SW_HIDE);
            }
            return 0;
        case WM_SHOWWINDOW:
            // Becoming visible refreshes the list, because fillTaskList() skips its work while the
            // window is hidden.
            if (wParam != FALSE) {
                refreshTaskList();
            }
            break;
        case WM_DPICHANGED: {
            // The font and controls are rescaled first; then the window takes the rectangle the
            // system suggests for the new DPI.
            applyDpi(HIWORD(wParam));
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(m_window, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_CLOSE:
            // The application alone decides. A refused close leaves the window as it was.
            if (m_app.confirmClose()) {
                DestroyWindow(m_window);
            }
            return 0;
        case WM_QUERYENDSESSION:
            // Never holds the session back; the work happens at WM_ENDSESSION.
            return TRUE;
        case WM_ENDSESSION:
            // The session ends: the program ends as after a confirmed close, without a question
            // that nobody would answer.
            if (wParam != FALSE) {
                closeWithoutAsking();
            }
            return 0;
        case WM_DESTROY:
            KillTimer(m_window, kCycleTimerId);
            KillTimer(m_window, kWakeTimerId);
            m_tray->remove();
            m_historyWindow.reset();
            // Ends the thread's message loop once the window is gone.
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            // The window's last message: the object lets go of the window, and post() drops its
            // work from now on.
            SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
            m_postTarget = nullptr;
            m_window = nullptr;
            return 0;
        default:
            // The 0 check keeps WM_NULL, which is posted to wake loops and menus, from matching
            // when the registered message id is 0.
            if (message == TrayIcon::taskbarCreatedMessage() && message != 0) {
                m_tray->reinstallAfterShellRestart();
                return 0;
            }
            break;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}

// Ids come in ranges: list menu items from kListMenuFirstId, tray menu items from
// kTrayMenuFirstId, then IDOK and the form's own controls. Only the form's buttons are filtered on
// BN_CLICKED.
void MainWindow::onCommand(int id, int code) {
    if (id >= kListMenuFirstId &&
        id < kListMenuFirstId + static_cast<int>(forms::kListMenuItems.size())) {
        const std::int32_t selected = selectedItemValue();
        // List menu items by position: the first toggles, the second edits, and any later one
        // removes. The task is the one selected at the click, or 0 without a selection.
        switch (id - kListMenuFirstId) {
            case 0:
                m_app.toggleTask(selected);
                break;
            case 1:
                m_app.editTask(selected);
                break;
            default:
                m_app.removeTask(selected);
                break;
        }
        return;
    }
    if (id >= kTrayMenuFirstId &&
        id < kTrayMenuFirstId + static_cast<int>(forms::kTrayMenu.size())) {
        const auto index = static_cast<std::size_t>(id - kTrayMenuFirstId);
        // True means the program ends, through the same destruction a confirmed close uses.
        if (m_app.chooseTrayMenuItem(forms::kTrayMenu[index].item)) {
            DestroyWindow(m_window);
        }
        return;
    }
    if (id == IDOK && GetFocus() == m_list) {
        // Enter on the list edits the selected task.
        m_app.editTask(selectedItemValue());
        return;
    }
    if (code != BN_CLICKED) {
        return;
    }
    if (id == idOf(forms::kAddTaskButton)) {
        m_app.addTask();
    } else if (id == idOf(forms::kStopAllButton)) {
        m_app.stopAll();
    } else if (id == idOf(forms::kRunNowButton)) {
        m_app.runNow();
    } else if (id == idOf(forms::kHistoryButton)) {
        m_app.openHistoryWindow();
    } else if (id == idOf(forms::kSettingsButton)) {
        m_app.openSettingsWindow();
    } else if (id == idOf(forms::kHelpButton)) {
        m_app.showHelp();
    } else if (id == idOf(forms::kLogonCheckBox)) {
        // A click, not a change: the application setting the box back is no click.
        m_app.applyLogonTask(SendMessageW(m_logonBox, BM_GETCHECK, 0, 0) == BST_CHECKED);
    }
}

// Only the task list's notifications are handled, and every answer is read from m_rows, not from
// the application.
LRESULT MainWindow::onNotify(const NMHDR& header) {
    if (header.hwndFrom != m_list) {
        return 0;
    }
    switch (header.code) {
        case LVN_GETDISPINFOW: {
            auto& info = *reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header));
            const auto row = static_cast<std::size_t>(info.item.iItem);
            const auto column = static_cast<std::size_t>(info.item.iSubItem);
            if ((info.item.mask & LVIF_TEXT) != 0 && row < m_rows.size() &&
                column < forms::kTaskListColumnCount) {
                // The list reads the text after the return, so it is kept in m_cellText until the
                // next request.
                m_cellText = wide(m_rows[row].cells[column]);
                info.item.pszText = m_cellText.data();
            }
            return 0;
        }
        case LVN_GETINFOTIPW: {
            auto& tip = *reinterpret_cast<NMLVGETINFOTIPW*>(const_cast<NMHDR*>(&header));
            const auto row = static_cast<std::size_t>(tip.iItem);
            if (row < m_rows.size() && tip.cchTextMax > 0) {
                const std::wstring text =
                    wide(cellTooltip(m_rows[row], static_cast<std::size_t>(tip.iSubItem)));
                // cchTextMax counts the terminator, so the text is cut to cchTextMax - 1: with 80
                // and a 100-character tip, 79 characters and the null are written.
                const std::size_t length =
                    std::min(text.size(), static_cast<std::size_t>(tip.cchTextMax - 1));
                text.copy(tip.pszText, length);
                tip.pszText[length] = L'\0';
            }
            return 0;
        }
        case NM_CUSTOMDRAW: {
            auto& draw = *reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(&header));
            // Item-level drawing is asked for at prepaint, so that each row's stage below can
            // change its text colour.
            if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) {
                return CDRF_NOTIFYITEMDRAW;
            }
            if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
                const auto row = static_cast<std::size_t>(draw.nmcd.dwItemSpec);
                // A disabled task's rows are drawn in the colour of disabled text.
                if (row < m_rows.size() && !m_rows[row].taskEnabled) {
                    draw.clrText = GetSysColor(COLOR_GRAYTEXT);
                }
            }
            return CDRF_DODEFAULT;
        }
        case NM_DBLCLK:
            m_app.editTask(selectedItemValue());
            return 0;
        case NM_RETURN:
            m_app.editTask(selectedItemValue());
            return 0;
        case LVN_KEYDOWN: {
            const auto& key = *reinterpret_cast<const NMLVKEYDOWN*>(&header);
            // GetKeyState is negative while a key is down, so only Delete with no Shift, Ctrl or
            // Alt held removes the task.
            if (key.wVKey == VK_DELETE && GetKeyState(VK_SHIFT) >= 0 &&
                GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) {
                m_app.removeTask(selectedItemValue());
            }
            return 0;
        }
        default:
            return 0;
    }
}

void MainWindow::onTrayEvent(UINT mouseMessage) {
    switch (mouseMessage) {
        case WM_LBUTTONDBLCLK:
            m_app.toggleShown();
            break;
        case WM_RBUTTONUP:
            popUpTrayMenu();
            break;
        default:
            break;
    }
}

void MainWindow::popUpListMenu(POINT at) {
    HMENU menu = CreatePopupMenu();
    for (std::size_t i = 0; i < forms::kListMenuItems.size(); ++i) {
        AppendMenuW(menu, MF_STRING, kListMenuFirstId + static_cast<UINT_PTR>(i),
                    wide(forms::kListMenuItems[i]).c_str());
    }
    const int offset = scaled(kMenuOffset, dpiOf(m_window));
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, at.x + offset,
                   at.y + offset, 0, m_window, nullptr);
    DestroyMenu(menu);
}

// popUpListMenu() adds the offset, so it is taken off here and the menu opens at the row's
// bottom-left exactly.
void MainWindow::popUpListMenuAtSelection() {
    // For the keyboard: below the selected row, or at the list's top without one.
    POINT at{0, 0};
    const int selected = ListView_GetNextItem(m_list, -1, LVNI_SELECTED);
    RECT row{};
    if (selected >= 0) {
        ListView_EnsureVisible(m_list, selected, FALSE);
        if (ListView_GetItemRect(m_list, selected, &row, LVIR_BOUNDS)) {
            at = {row.left, row.bottom};
        }
    }
    // Row rectangles are in the list's client coordinates, and the menu needs screen coordinates.
    ClientToScreen(m_list, &at);
    popUpListMenu(
        {at.x - scaled(kMenuOffset, dpiOf(m_window)), at.y - scaled(kMenuOffset, dpiOf(m_window))});
}

void MainWindow::popUpTrayMenu() {
    HMENU menu = CreatePopupMenu();
    for (std::size_t i = 0; i < forms::kTrayMenu.size(); ++i) {
        if (forms::kTrayMenu[i].separated) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        }
        AppendMenuW(menu, MF_STRING, kTrayMenuFirstId + static_cast<UINT_PTR>(i),
                    wide(forms::kTrayMenu[i].text).c_str());
    }
    POINT at{};
    GetCursorPos(&at);
    // Without the window in front, the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(m_window);
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, m_window, nullptr);
    // A null message posted to the window after a notification-area menu closes, so that the next
    // time the menu opens it works as before.
    PostMessageW(m_window, WM_NULL, 0, 0);
    DestroyMenu(menu);
}

void MainWindow::setTimerPeriod(std::int32_t milliseconds) {
    m_timerPeriod = milliseconds;
    // The same timer again: it goes on ticking with the new period.
    SetTimer(m_window, kCycleTimerId, static_cast<UINT>(milliseconds), nullptr);
}

// A negative period cancels the wake-up. Any other period is raised to at least
// USER_TIMER_MINIMUM, so 0 becomes the shortest timer the system allows.
void MainWindow::setWakeTimer(std::int32_t milliseconds) {
    if (m_window == nullptr) {
        return;
    }
    if (milliseconds < 0) {
        KillTimer(m_window, kWakeTimerId);
    } else {
        // Replaces an earlier request; 0 still waits for the messages already queued.
        SetTimer(m_window, kWakeTimerId,
                 std::max<UINT>(USER_TIMER_MINIMUM, static_cast<UINT>(milliseconds)), nullptr);
    }
}

void MainWindow::refreshTaskList() {
    // exchange(true) returns true while a refresh is already queued, so many calls in one cycle
    // cost one fill.
    if (m_window == nullptr || m_refreshPending.exchange(true)) {
        return;
    }
    PostMessageW(m_window, kRefreshMessage, 0, 0);
}

void MainWindow::fillTaskList() {
    // A hidden window is not filled; WM_SHOWWINDOW asks for a refresh again when the window shows.
    if (!IsWindowVisible(m_window)) {
        return;
    }
    std::vector<TaskListRow> rows = m_app.taskRows();
    // Most cycles change no text; leaving the list alone then spares the repaint and keeps
    // the user's selection.
    if (rows != m_rows) {
        m_rows = std::move(rows);
        // The selection is cleared before the count changes, so it cannot stay on a row that now
        // stands for another task.
        ListView_SetItemState(m_list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_SetItemCountEx(m_list, static_cast<int>(m_rows.size()), 0);
        InvalidateRect(m_list, nullptr, FALSE);
    }
    // Runs whether or not the rows changed, so a task revealed without any change in text is still
    // scrolled to.
    scrollToRevealedTask();
}

// The task is scrolled to after the next fill, once m_rows holds its rows.
void MainWindow::revealTask(std::int32_t position) {
    m_revealedTask = position;
    refreshTaskList();
}

void MainWindow::scrollToRevealedTask() {
    // 0 means there is no task to reveal; it is also what selectedItemValue() gives without a
    // selection.
    if (m_revealedTask == 0) {
        return;
    }
    int first = -1;
    int last = -1;
    // A task may own several rows. first and last are its lowest and highest row: for rows 4 to 6,
    // first is 4 and last is 6.
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].itemValue == m_revealedTask) {
            first = first < 0 ? static_cast<int>(row) : first;
            last = static_cast<int>(row);
        }
    }
    // Cleared whether or not the task was found, so each reveal is tried once.
    m_revealedTask = 0;
    if (first < 0) {
        return;
    }
    // As many of the task's rows as fit, and its task row in any case.
    ListView_EnsureVisible(m_list, last, FALSE);
    ListView_EnsureVisible(m_list, first, FALSE);
    ListView_SetItemState(m_list, first, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
}

void MainWindow::installTrayIcon() {
    m_tray->install();
}

void MainWindow::removeTrayIcon() {
    if (m_tray) {
        m_tray->remove();
    }
}

bool MainWindow::trayIconInstalled() const {
    return m_tray && m_tray->isInstalled();
}

void MainWindow::setLogonChecked(bool checked) {
    SendMessageW(m_logonBox, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool MainWindow::isWindowShown() const {
    return m_window != nullptr && IsWindowVisible(m_window) != FALSE;
}

void MainWindow::showWindow() {
    ShowWindow(m_window, IsIconic(m_window) ? SW_RESTORE : SW_SHOWNORMAL);
    SetForegroundWindow(m_window);
}

void MainWindow::hideWindow() {
    ShowWindow(m_window, SW_HIDE);
}

void MainWindow::showTaskEditor(TaskEditorModel& editor) {
    // The editor window lives only for this call and is destroyed when run() returns.
    TaskEditorWindow window(
        editor, reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(m_window, GWLP_HINSTANCE)));
    window.run();
}

void MainWindow::showSettingsWindow(SettingsModel& settings) {
    // The settings window gets this window as its owner and, like the editor, ends with this call.
    SettingsWindow window(settings, m_window);
    window.run();
}

void MainWindow::showHistoryWindow() {
    // Made on first use and kept until the main window goes; closing it only hides it, so later
    // calls just show it.
    if (!m_historyWindow) {
        m_historyWindow = std::make_unique<HistoryWindow>(
            m_app.history(),
            reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(m_window, GWLP_HINSTANCE)));
    }
    m_historyWindow->show();
}

void MainWindow::refreshHistory() {
    // Before the window exists there is nothing to refresh; show() catches up when it is first
    // made.
    if (m_historyWindow) {
        m_historyWindow->refresh();
    }
}

void MainWindow::showNotification(std::string_view title, std::string_view text) {
    m_tray->showNotification(title, text);
}

std::int32_t MainWindow::selectedItemValue() const {
    const int selected = ListView_GetNextItem(m_list, -1, LVNI_SELECTED);
    // Gives 0 without a selection, or when the selected index lies past m_rows.
    if (selected < 0 || static_cast<std::size_t>(selected) >= m_rows.size()) {
        return 0;
    }
    return m_rows[static_cast<std::size_t>(selected)].itemValue;
}

void MainWindow::post(std::function<void()> work) {
    // The function goes to the heap so that only a pointer rides in lParam.
    auto posted = std::make_unique<std::function<void()>>(std::move(work));
    const HWND target = m_postTarget;
    if (target != nullptr &&
        PostMessageW(target, kPostedWorkMessage, 0, reinterpret_cast<LPARAM>(posted.get()))) {
        // On success, the window's queue owns the function until kPostedWorkMessage frees it. With
        // no target, or a failed post, the unique_ptr frees it here and the work never runs.
        posted.release();
    }
}

// Skips confirmClose(); WM_DESTROY then stops the timers and ends the loop as after a confirmed
// close.
void MainWindow::closeWithoutAsking() {
    if (m_window != nullptr) {
        m_tray->remove();
        DestroyWindow(m_window);
    }
}

}  // namespace vardex::win32
