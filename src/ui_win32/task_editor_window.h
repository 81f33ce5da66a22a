#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/editor_row.h"
#include "ui_win32/form_window.h"

namespace vardex {
class TaskEditorModel;
}

namespace vardex::win32 {

// Row controls carry their row in their identifier, rewritten by every layout: the control of
// part `part` (its place in the row's form data, from 0) of row `row` (from 1).
inline constexpr int kConditionRowIdBase = 1000;
inline constexpr int kActionRowIdBase = 2000;
inline constexpr int kRowIdStep = 10;
constexpr int rowControlId(RowKind kind, std::int32_t row, std::size_t part) {
    return (kind == RowKind::Condition ? kConditionRowIdBase : kActionRowIdBase) +
           row * kRowIdStep + static_cast<int>(part);
}

// The task editor (forms::kTaskEditor) over its model: row 1 of each kind made from the form, every
// further row a copy of it made at run time; what the user types, picks and clicks goes to the
// model, and the controls follow what the model answers. Modal for the whole program; the close box
// and Escape store nothing.
class TaskEditorWindow final : public FormWindow {
public:
    TaskEditorWindow(TaskEditorModel& model, HINSTANCE instance);

    // Shows the window and returns when it has closed.
    void run() { runModal(); }

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct RowControls {
        std::array<HWND, 5> controls{};
        HWND choice = nullptr;
        HWND presence = nullptr;
        HWND process = nullptr;
        HWND button = nullptr;
    };
    // What a row control's identifier says.
    struct RowAddress {
        RowKind kind = RowKind::Condition;
        std::int32_t row = 0;
        std::size_t part = 0;
    };

    void appendRow(RowKind kind);
    void removeRow(RowKind kind, std::int32_t row);
    void applyLayout();
    void onCommand(int id, int code, HWND control);
    void onRowCommand(const RowAddress& address, int code, HWND control);
    void fillProcessList(HWND box);
    void pickProcess(std::int32_t row, HWND box);
    // The boxes as the user left them, into the model.
    void readRows();
    void storeEditedTask();
    static bool addressOf(int id, RowAddress& address);

    std::vector<RowControls>& rowsOf(RowKind kind) {
        return m_rows[static_cast<std::size_t>(kind)];
    }

    TaskEditorModel& m_model;
    std::array<std::vector<RowControls>, 2> m_rows;
    // Controls of removed rows: destroyed once the click that removed them is over.
    std::vector<HWND> m_removed;
};

}  // namespace vardex::win32
