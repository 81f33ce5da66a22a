#pragma once

#include <atomic>
#include <string>

#include "ui_win32/form_window.h"

namespace vardex {
class History;
}

namespace vardex::win32 {

// The history window (forms::kHistoryWindow): what the rules did, newest first, in a report list
// that reads the history itself (a virtual list: a thousand entries cost nothing until shown). Not
// modal; its close box hides it.
class HistoryWindow final : public FormWindow {
public:
    HistoryWindow(const History& history, HINSTANCE instance);

    // Visible, in front, up to date.
    void show();
    // The history has new entries; coalesced, and nothing while the window is hidden.
    void refresh();
    HWND list() const { return m_list; }

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void catchUp();

    const History& m_history;
    HWND m_list = nullptr;
    std::wstring m_cellText;
    std::atomic<bool> m_refreshPending{false};
};

}  // namespace vardex::win32
