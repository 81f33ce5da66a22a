#include "ui_win32/message_boxes.h"

#include <windows.h>

#include "app/texts.h"
#include "ui_win32/form_controls.h"

namespace vardex::win32 {

namespace {

// The box names its buttons in the system's language; the program speaks its own. The hook
// renames them once the box is made, before it shows.
thread_local HHOOK t_buttonHook = nullptr;

LRESULT CALLBACK renameButtons(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        const auto box = reinterpret_cast<HWND>(wParam);
        SetDlgItemTextW(box, IDOK, wide(text::kOk).c_str());
        SetDlgItemTextW(box, IDCANCEL, wide(text::kCancel).c_str());
        UnhookWindowsHookEx(t_buttonHook);
        t_buttonHook = nullptr;
        return 0;
    }
    return CallNextHookEx(t_buttonHook, code, wParam, lParam);
}

int showBox(std::string_view text, UINT buttons) {
    t_buttonHook = SetWindowsHookExW(WH_CBT, renameButtons, nullptr, GetCurrentThreadId());
    const int answer = MessageBoxW(nullptr, wide(text).c_str(), wide(text::kMessageCaption).c_str(),
                                   buttons | MB_TASKMODAL | MB_SETFOREGROUND);
    if (t_buttonHook != nullptr) {
        UnhookWindowsHookEx(t_buttonHook);
        t_buttonHook = nullptr;
    }
    return answer;
}

}  // namespace

void MessageBoxes::info(std::string_view text) {
    showBox(text, MB_OK);
}

bool MessageBoxes::confirm(std::string_view text, DefaultButton defaultButton) {
    const UINT defaultFlag = defaultButton == DefaultButton::Cancel ? MB_DEFBUTTON2 : MB_DEFBUTTON1;
    return showBox(text, MB_OKCANCEL | defaultFlag) == IDOK;
}

}  // namespace vardex::win32
