/*
 * Shows the history in a virtual report list. Only the row count is set; the list asks for each
 * visible cell through LVN_GETDISPINFOW, and row n is read at that moment as m_history.newest(n).
 * refresh() only sets an atomic flag and posts kRefreshMessage, so a burst of calls yields one
 * message, and catchUp() sets the new count on the window's thread. show() catches up directly,
 * because refresh() does nothing while the window is hidden.
 */
#include "ui_win32/history_window.h"

#include <commctrl.h>

#include "app/forms.h"
#include "app/history.h"
#include "ui_win32/form_controls.h"

namespace vardex::win32 {

namespace {

constexpr UINT kRefreshMessage = WM_APP + 20;

}  // namespace

HistoryWindow::HistoryWindow(const History& history, HINSTANCE instance) : m_history(history) {
    // If creation fails, the list is never made and m_window stays null, which show() and
    // refresh() both check.
    if (!create(forms::kHistoryWindow, instance, nullptr,
                WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                formClientSize(forms::kHistoryWindow))) {
        return;
    }
    m_list = makeControl(m_window, forms::kHistoryList,
                         controlId(forms::kHistoryWindow, forms::kHistoryList.name), dpi(), font());
    setUpReportList(m_list, forms::kHistoryColumns, dpi());
    // The last column takes whatever width is left.
    ListView_SetColumnWidth(m_list, static_cast<int>(forms::kHistoryColumnCount - 1),
                            LVSCW_AUTOSIZE_USEHEADER);
}

void HistoryWindow::show() {
    if (m_window == nullptr) {
        return;
    }
    ShowWindow(m_window, IsIconic(m_window) ? SW_RESTORE : SW_SHOWNORMAL);
    SetForegroundWindow(m_window);
    catchUp();
}

void HistoryWindow::refresh() {
    // exchange(true) returns the earlier value. While a refresh is already posted this call adds
    // nothing; the handler clears the flag before catching up, so later entries post again.
    if (m_window == nullptr || !IsWindowVisible(m_window) || m_refreshPending.exchange(true)) {
        return;
    }
    PostMessageW(m_window, kRefreshMessage, 0, 0);
}

void HistoryWindow::catchUp() {
    // LVSICF_NOSCROLL keeps the user's scroll position as entries are added. The repaint then
    // rereads every visible cell, since rows may now stand for other entries.
    ListView_SetItemCountEx(m_list, static_cast<int>(m_history.size()), LVSICF_NOSCROLL);
    InvalidateRect(m_list, nullptr, FALSE);
}

LRESULT HistoryWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kRefreshMessage:
            m_refreshPending = false;
            catchUp();
            return 0;
        case WM_NOTIFY: {
            const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
            if (header.hwndFrom == m_list && header.code == LVN_GETDISPINFOW) {
                auto& info = *reinterpret_cast<NMLVDISPINFOW*>(lParam);
                const auto row = static_cast<std::size_t>(info.item.iItem);
                const auto column = static_cast<std::size_t>(info.item.iSubItem);
                if ((info.item.mask & LVIF_TEXT) != 0 && row < m_history.size() &&
                    column < forms::kHistoryColumnCount) {
                    // The list reads pszText after this handler returns, so the text lives in
                    // m_cellText until the next request.
                    m_cellText = wide(historyRow(m_history.newest(row)).cells[column]);
                    info.item.pszText = m_cellText.data();
                }
            }
            return 0;
        }
        // Hiding keeps the object and its list for show(); refresh() ignores the window meanwhile.
        case WM_CLOSE:
            ShowWindow(m_window, SW_HIDE);
            return 0;
        default:
            return FormWindow::handleMessage(message, wParam, lParam);
    }
}

}  // namespace vardex::win32
