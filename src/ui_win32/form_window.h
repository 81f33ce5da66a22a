#pragma once

#include <windows.h>

#include <vector>

#include "app/forms.h"

namespace vardex::win32 {

// A top-level window of the program other than the main window: made hidden from its form's
// title and place, with one window procedure that hands every message to the object.
class FormWindow {
public:
    FormWindow() = default;
    virtual ~FormWindow();
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

    HWND handle() const { return m_window; }

protected:
    // Makes the window, hidden, with a client area of `clientSize` forms' pixels. `owner` may be
    // null: the window then stands on its own.
    bool create(const forms::Form& form, HINSTANCE instance, HWND owner, DWORD style,
                SIZE clientSize);
    virtual LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // Shows the window and runs the thread's messages until endModal(), with every other window
    // of the program disabled meanwhile (the message boxes it shows disable it in turn).
    void runModal();
    // Ends runModal(): the other windows take input again before this one goes.
    void endModal();

    UINT dpi() const { return m_dpi; }
    HFONT font() const { return m_font; }
    HINSTANCE instance() const { return m_instance; }

    HWND m_window = nullptr;

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HINSTANCE m_instance = nullptr;
    HFONT m_font = nullptr;
    UINT m_dpi = USER_DEFAULT_SCREEN_DPI;
    bool m_modalDone = true;
    std::vector<HWND> m_disabled;
};

}  // namespace vardex::win32
