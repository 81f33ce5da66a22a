#pragma once

#include "ui_win32/form_window.h"

namespace vardex {
class SettingsModel;
}

namespace vardex::win32 {

// The settings window (forms::kSettingsWindow) over its model, modal and owned by the main window,
// made from the form data: every control of the form, check boxes added later included. Its close
// box and Escape discard what was typed.
class SettingsWindow final : public FormWindow {
public:
    SettingsWindow(SettingsModel& model, HWND owner);

    // Shows the window and returns when it has closed.
    void run() { runModal(); }

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void applyInterval();

    SettingsModel& m_model;
};

}  // namespace vardex::win32
