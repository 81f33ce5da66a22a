/*
 * Builds the modal settings window from its form data, fills the interval, exit grace and both
 * check boxes from the model, and forwards the user's actions to it. A check box writes to the
 * model the moment it is clicked. The two edit fields are read only when OK is pressed. The modal
 * loop ends on Escape or the close box, or once the model accepts the interval.
 */
#include "ui_win32/settings_window.h"

#include "app/forms.h"
#include "app/settings_model.h"
#include "ui_win32/form_controls.h"

namespace vardex::win32 {

namespace {

int idOf(const forms::Control& control) {
    return controlId(forms::kSettingsWindow, control.name);
}

}  // namespace

SettingsWindow::SettingsWindow(SettingsModel& model, HWND owner) : m_model(model) {
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
    // If the window cannot be made, the constructor stops here and no controls are created.
    if (!create(forms::kSettingsWindow, instance, owner, WS_POPUP | WS_CAPTION | WS_SYSMENU,
                formClientSize(forms::kSettingsWindow))) {
        return;
    }
    for (const forms::Control& control : forms::kSettingsWindow.controls) {
        makeControl(m_window, control, idOf(control), dpi(), font());
    }
    // The interval field is filled first and takes the focus at the end, so typing starts there.
    HWND edit = GetDlgItem(m_window, idOf(forms::kIntervalEdit));
    setWindowText(edit, m_model.intervalText());
    CheckDlgButton(m_window, idOf(forms::kNotificationCheckBox),
                   m_model.notifications() ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(m_window, idOf(forms::kImmediateDetectionBox),
                   m_model.immediateDetection() ? BST_CHECKED : BST_UNCHECKED);
    setWindowText(GetDlgItem(m_window, idOf(forms::kExitGraceEdit)), m_model.exitGraceText());
    SetFocus(edit);
}

LRESULT SettingsWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            // Enter arrives as IDOK, so it applies the fields just as the interval's own button
            // does.
            if (id == IDOK ||
                (id == idOf(forms::kIntervalOkButton) && HIWORD(wParam) == BN_CLICKED)) {
                applyInterval();
            } else if (id == IDCANCEL) {
                endModal();
            } else if (id == idOf(forms::kNotificationCheckBox) && HIWORD(wParam) == BN_CLICKED) {
                m_model.setNotifications(IsDlgButtonChecked(m_window, id) == BST_CHECKED);
            } else if (id == idOf(forms::kImmediateDetectionBox) && HIWORD(wParam) == BN_CLICKED) {
                m_model.setImmediateDetection(IsDlgButtonChecked(m_window, id) == BST_CHECKED);
            }
            return 0;
        }
        case WM_CLOSE:
            endModal();
            return 0;
        default:
            return FormWindow::handleMessage(message, wParam, lParam);
    }
}

void SettingsWindow::applyInterval() {
    // The exit grace goes to the model before apply, so apply sees both fields. A rejected
    // interval leaves the window open.
    m_model.setExitGraceText(windowText(GetDlgItem(m_window, idOf(forms::kExitGraceEdit))));
    if (m_model.apply(windowText(GetDlgItem(m_window, idOf(forms::kIntervalEdit))))) {
        endModal();
    }
}

}  // namespace vardex::win32
