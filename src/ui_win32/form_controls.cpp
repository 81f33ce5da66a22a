#include "ui_win32/form_controls.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/text_win.h"

namespace vardex::win32 {

namespace {

// The forms' single lines of text are 16 pixels high; a taller label wraps.
constexpr int kLineHeight = 16;
// Room kept between the controls and the client area's right and bottom edges.
constexpr int kClientMargin = 8;
// A drop-down's rectangle is its closed height; its list opens below, this many lines long.
constexpr int kDropDownLines = 12;

struct ControlClass {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
};

ControlClass classOf(const forms::Control& control) {
    constexpr DWORD child = WS_CHILD | WS_VISIBLE;
    switch (control.kind) {
        case forms::ControlKind::Label:
            return {WC_STATICW,
                    child | SS_LEFT | SS_NOPREFIX |
                        (control.rect.height > kLineHeight ? 0 : SS_LEFTNOWORDWRAP),
                    0};
        case forms::ControlKind::Button:
            return {WC_BUTTONW, child | WS_TABSTOP | BS_PUSHBUTTON, 0};
        case forms::ControlKind::CheckBox:
            return {WC_BUTTONW, child | WS_TABSTOP | BS_AUTOCHECKBOX, 0};
        case forms::ControlKind::GroupBox:
            return {WC_BUTTONW, child | BS_GROUPBOX, 0};
        case forms::ControlKind::ListView:
            return {WC_LISTVIEWW,
                    child | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                        LVS_NOSORTHEADER | LVS_OWNERDATA,
                    WS_EX_CLIENTEDGE};
        case forms::ControlKind::EditBox:
            return {WC_EDITW, child | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
        case forms::ControlKind::DropDownList:
            return {WC_COMBOBOXW, child | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0};
        case forms::ControlKind::ProcessBox:
            return {WC_COMBOBOXW, child | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                    0};
        case forms::ControlKind::Timer:
            break;
    }
    return {nullptr, 0, 0};
}

// The per-monitor DPI functions came with Windows 10; older systems scale by the system's DPI.
struct DpiFunctions {
    UINT(WINAPI* dpiForWindow)(HWND) = nullptr;
    UINT(WINAPI* dpiForSystem)() = nullptr;
    BOOL(WINAPI* parametersForDpi)(UINT, UINT, PVOID, UINT, UINT) = nullptr;
    BOOL(WINAPI* adjustForDpi)(LPRECT, DWORD, BOOL, DWORD, UINT) = nullptr;
    int(WINAPI* metricsForDpi)(int, UINT) = nullptr;
};

template <typename Function>
void lookUp(HMODULE module, const char* name, Function& function) {
    // Through the generic function type, which any function pointer may be cast to and from.
    function =
        reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

const DpiFunctions& dpiFunctions() {
    static const DpiFunctions functions = [] {
        DpiFunctions found;
        HMODULE user = GetModuleHandleW(L"user32.dll");
        if (user != nullptr) {
            lookUp(user, "GetDpiForWindow", found.dpiForWindow);
            lookUp(user, "GetDpiForSystem", found.dpiForSystem);
            lookUp(user, "SystemParametersInfoForDpi", found.parametersForDpi);
            lookUp(user, "AdjustWindowRectExForDpi", found.adjustForDpi);
            lookUp(user, "GetSystemMetricsForDpi", found.metricsForDpi);
        }
        return found;
    }();
    return functions;
}

bool isComboBox(const forms::Control& control) {
    return control.kind == forms::ControlKind::DropDownList ||
           control.kind == forms::ControlKind::ProcessBox;
}

}  // namespace

std::wstring wide(std::string_view utf8) {
    return win::widen(utf8);
}

std::string utf8Of(std::wstring_view utf16) {
    return win::narrow(utf16);
}

std::string windowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    const int length = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::max(length, 0)));
    return utf8Of(text);
}

void setWindowText(HWND window, std::string_view utf8) {
    SetWindowTextW(window, wide(utf8).c_str());
}

int scaled(int pixels, UINT dpi) {
    return MulDiv(pixels, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

UINT dpiOf(HWND window) {
    const UINT dpi =
        dpiFunctions().dpiForWindow != nullptr ? dpiFunctions().dpiForWindow(window) : 0;
    return dpi != 0 ? dpi : systemDpi();
}

UINT systemDpi() {
    if (dpiFunctions().dpiForSystem != nullptr) {
        const UINT dpi = dpiFunctions().dpiForSystem();
        return dpi != 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

HFONT createDialogFont(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (dpiFunctions().parametersForDpi != nullptr &&
        dpiFunctions().parametersForDpi(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0,
                                        dpi)) {
        return CreateFontIndirectW(&metrics.lfMessageFont);
    }
    // Older systems know the metrics of the system's DPI only.
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) {
        metrics.lfMessageFont.lfHeight = MulDiv(
            metrics.lfMessageFont.lfHeight, static_cast<int>(dpi), static_cast<int>(systemDpi()));
        return CreateFontIndirectW(&metrics.lfMessageFont);
    }
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

int controlId(const forms::Form& form, std::string_view controlName) {
    for (std::size_t i = 0; i < form.controls.size(); ++i) {
        if (form.controls[i].name == controlName) {
            return kFirstControlId + static_cast<int>(i);
        }
    }
    return 0;
}

HWND makeControl(HWND parent, const forms::Control& control, int id, UINT dpi, HFONT font,
                 POINT offset) {
    const ControlClass type = classOf(control);
    if (type.className == nullptr) {
        return nullptr;
    }
    HWND window = CreateWindowExW(
        type.exStyle, type.className, wide(control.text).c_str(), type.style, 0, 0, 0, 0, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
    if (window == nullptr) {
        return nullptr;
    }
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    placeControl(window, control.rect, dpi, offset);
    if (isComboBox(control)) {
        for (std::string_view item : control.items) {
            SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(item).c_str()));
        }
        if (!control.items.empty()) {
            SendMessageW(window, CB_SETCURSEL, 0, 0);
        }
    }
    return window;
}

void placeControl(HWND control, const forms::Rect& rect, UINT dpi, POINT offset) {
    wchar_t className[32] = {};
    GetClassNameW(control, className, static_cast<int>(std::size(className)));
    // A combo box's window also holds its open list; the closed box takes the height the
    // font gives it, whatever is asked.
    const bool combo = std::wstring_view(className) == WC_COMBOBOXW;
    const int height = combo ? rect.height * kDropDownLines : rect.height;
    SetWindowPos(control, nullptr, scaled(offset.x + rect.left, dpi),
                 scaled(offset.y + rect.top, dpi), scaled(rect.width, dpi), scaled(height, dpi),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE formClientSize(const forms::Form& form) {
    int width = form.rect.width - kDesignedFrameWidth;
    int height = form.rect.height - kDesignedFrameHeight;
    for (const forms::Control& control : form.controls) {
        if (control.kind == forms::ControlKind::Timer || !control.parent.empty()) {
            continue;
        }
        width = std::max(width, control.rect.left + control.rect.width + kClientMargin);
        height = std::max(height, control.rect.top + control.rect.height + kClientMargin);
    }
    return {width, height};
}

SIZE outerSizeOf(HWND window, int clientWidth, int clientHeight) {
    RECT outer{0, 0, clientWidth, clientHeight};
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    if (dpiFunctions().adjustForDpi != nullptr) {
        dpiFunctions().adjustForDpi(&outer, style, FALSE, exStyle, dpiOf(window));
    } else {
        AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    }
    return {outer.right - outer.left, outer.bottom - outer.top};
}

void placeWindow(HWND window, const forms::Rect& designed, int clientWidth, int clientHeight,
                 HWND owner) {
    const UINT dpi = dpiOf(window);
    const SIZE outerSize = outerSizeOf(window, scaled(clientWidth, dpi), scaled(clientHeight, dpi));
    const int width = outerSize.cx;
    const int height = outerSize.cy;
    int left = scaled(designed.left, dpi);
    int top = scaled(designed.top, dpi);
    RECT ownerRect{};
    if (owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner) &&
        GetWindowRect(owner, &ownerRect)) {
        left = ownerRect.left + (ownerRect.right - ownerRect.left - width) / 2;
        top = ownerRect.top + (ownerRect.bottom - ownerRect.top - height) / 2;
    }
    SetWindowPos(window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void setUpReportList(HWND list, std::span<const forms::ListColumn> columns, UINT dpi) {
    ListView_SetExtendedListViewStyle(list, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT |
                                                LVS_EX_INFOTIP | LVS_EX_DOUBLEBUFFER |
                                                LVS_EX_LABELTIP);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::wstring title = wide(columns[i].title);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        column.fmt = columns[i].alignment == forms::Alignment::Center ? LVCFMT_CENTER : LVCFMT_LEFT;
        column.cx = scaled(columns[i].width, dpi);
        column.pszText = title.data();
        column.iSubItem = static_cast<int>(i);
        ListView_InsertColumn(list, static_cast<int>(i), &column);
    }
}

HICON programIcon(int metric, UINT dpi) {
    const int size = dpiFunctions().metricsForDpi != nullptr
                         ? dpiFunctions().metricsForDpi(metric, dpi)
                         : GetSystemMetrics(metric);
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
                                         MAKEINTRESOURCEW(kProgramIconId), IMAGE_ICON, size, size,
                                         LR_DEFAULTCOLOR));
}

}  // namespace vardex::win32
