/*
 * Gives each of the program's top-level form windows one window class. Its procedure finds the
 * FormWindow object through GWLP_USERDATA, which is set from the creation parameter at WM_NCCREATE
 * and cleared at WM_NCDESTROY or in the destructor, so messages reach the virtual handleMessage
 * only while the window and its object are paired. create() makes the window hidden, then sizes
 * and places it and gives it a font and icons at the window's own DPI. runModal() disables the
 * thread's other program windows, pumps messages until endModal() or the window's end, and
 * endModal() enables those windows again before hiding this one.
 */
#include "ui_win32/form_window.h"

#include <cstdio>
#include <iterator>
#include <string_view>
#include <utility>

#include "ui_win32/form_controls.h"
#include "ui_win32/message_loop.h"

namespace vardex::win32 {

namespace {

constexpr wchar_t kClassName[] = L"VardexFormWindow";

// Called from every create(). Registering the same class name a second time fails, and the first
// registration, with the same procedure, stays in force.
void registerClass(HINSTANCE instance, WNDPROC procedure) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);
}

// EnumThreadWindows callback. `context` points at runModal()'s pair: the window that stays
// enabled, and the list that collects what this call disables. Returning TRUE keeps the
// enumeration going over the thread's top-level windows.
BOOL CALLBACK disableOthers(HWND window, LPARAM context) {
    auto& self = *reinterpret_cast<std::pair<HWND, std::vector<HWND>*>*>(context);
    // The program's own windows only: the thread has helpers of the system's (input methods).
    wchar_t className[64] = {};
    GetClassNameW(window, className, static_cast<int>(std::size(className)));
    // Only windows that are enabled now are disabled and recorded, so endModal() enables exactly
    // these and leaves windows that were already disabled as they were.
    if (window != self.first && std::wstring_view(className).starts_with(L"Vardex") &&
        IsWindowEnabled(window)) {
        EnableWindow(window, FALSE);
        self.second->push_back(window);
    }
    return TRUE;
}

}  // namespace

// The pointer is cleared first, so the messages DestroyWindow sends go to DefWindowProcW alone and
// not into an object that is being taken down.
FormWindow::~FormWindow() {
    if (m_window != nullptr) {
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
    if (m_font != nullptr) {
        DeleteObject(m_font);
    }
}

bool FormWindow::create(const forms::Form& form, HINSTANCE instance, HWND owner, DWORD style,
                        SIZE clientSize) {
    m_instance = instance;
    registerClass(instance, &windowProc);
    // `this` travels as the creation parameter, so windowProc pairs window and object at
    // WM_NCCREATE, before any message reaches handleMessage. placeWindow later sets the real outer
    // size for the DPI.
    m_window = CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, wide(form.title).c_str(), style,
                               CW_USEDEFAULT, CW_USEDEFAULT, clientSize.cx, clientSize.cy, owner,
                               nullptr, instance, this);
    if (m_window == nullptr) {
        std::fprintf(stderr, "vardex: the window %.*s could not be made (%lu)\n",
                     static_cast<int>(form.name.size()), form.name.data(), GetLastError());
        return false;
    }
    // The DPI is read from the window once it exists, since the monitor it lands on decides it;
    // the font and both icons follow it.
    m_dpi = dpiOf(m_window);
    m_font = createDialogFont(m_dpi);
    placeWindow(m_window, form.rect, clientSize.cx, clientSize.cy, owner);
    SendMessageW(m_window, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(programIcon(SM_CXSMICON, m_dpi)));
    SendMessageW(m_window, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(programIcon(SM_CXICON, m_dpi)));
    return true;
}

// Static procedure shared by every FormWindow. Messages that arrive before WM_NCCREATE find no
// pointer and go to DefWindowProcW.
LRESULT CALLBACK FormWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->m_window = window;
    }
    auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // The window's last message: the handle dies after it, so the object forgets it, and
    // runModal()'s loop condition then sees m_window null and stops.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->m_window = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->handleMessage(message, wParam, lParam);
}

LRESULT FormWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(m_window, message, wParam, lParam);
}

void FormWindow::runModal() {
    if (m_window == nullptr) {
        return;
    }
    m_disabled.clear();
    // The pair lives on this stack frame, and EnumThreadWindows calls back only before it returns.
    std::pair<HWND, std::vector<HWND>*> context{m_window, &m_disabled};
    EnumThreadWindows(GetCurrentThreadId(), &disableOthers, reinterpret_cast<LPARAM>(&context));
    m_modalDone = false;
    ShowWindow(m_window, SW_SHOWNORMAL);
    SetForegroundWindow(m_window);
    // The loop also ends if the window is destroyed meanwhile; endModal() still runs so that the
    // other windows take input again. If endModal() already ran, m_disabled is empty by now and
    // nothing is enabled twice.
    runModalLoop([this] { return m_modalDone || m_window == nullptr; });
    endModal();
}

void FormWindow::endModal() {
    m_modalDone = true;
    // The other windows take input again before this one hides, so that the window that was
    // active before takes the focus back.
    for (HWND window : m_disabled) {
        // A window destroyed during the modal run is skipped, since its handle may name no window
        // any more.
        if (IsWindow(window)) {
            EnableWindow(window, TRUE);
        }
    }
    m_disabled.clear();
    if (m_window != nullptr) {
        ShowWindow(m_window, SW_HIDE);
        // Wakes the loop, which may be waiting for a message.
        PostMessageW(m_window, WM_NULL, 0, 0);
    }
}

}  // namespace vardex::win32
