#pragma once

// Private to the Win32 interface: controls made from the form data, at the window's DPI, in the
// system's dialog font.

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/forms.h"

namespace vardex::win32 {

// UTF-8 from the application layer as the UTF-16 every W call takes, and back.
std::wstring wide(std::string_view utf8);
std::string utf8Of(std::wstring_view utf16);

// The text of a window or control, as UTF-8.
std::string windowText(HWND window);
void setWindowText(HWND window, std::string_view utf8);

// A length in the forms' 96-DPI pixels at `dpi`.
int scaled(int pixels, UINT dpi);
UINT dpiOf(HWND window);
// The DPI a window about to be made will get: the primary monitor's.
UINT systemDpi();

// The system's dialog font (the message font of the desktop's metrics) at `dpi`; the caller
// deletes it.
HFONT createDialogFont(UINT dpi);

// Control identifiers follow the form's own order: the n-th control of a form (from 0) has
// kFirstControlId + n. The tests find controls by the same rule.
inline constexpr int kFirstControlId = 100;
int controlId(const forms::Form& form, std::string_view controlName);

// The form designer's frame around the client area: what a form's outer size holds beyond it.
inline constexpr int kDesignedFrameWidth = 6;
inline constexpr int kDesignedFrameHeight = 28;

// Makes one control of a form as its data describes it, in `parent`'s client area. A control
// that a group box holds is placed relative to that box, given at `offset` (the box's top-left).
HWND makeControl(HWND parent, const forms::Control& control, int id, UINT dpi, HFONT font,
                 POINT offset = {0, 0});
// Moves a control to the form's rectangle at `dpi`.
void placeControl(HWND control, const forms::Rect& rect, UINT dpi, POINT offset = {0, 0});

// The outer size of `window` for a client area of that many pixels, at the window's DPI.
SIZE outerSizeOf(HWND window, int clientWidth, int clientHeight);

// Sizes and places a top-level window for a form whose client area is `clientWidth` x
// `clientHeight` forms' pixels, at its designed place or centred on `owner`.
void placeWindow(HWND window, const forms::Rect& designed, int clientWidth, int clientHeight,
                 HWND owner = nullptr);
// The client size a form's outer size stands for: the designer's frame taken off, and never
// smaller than what its controls need.
SIZE formClientSize(const forms::Form& form);

// A report list with its columns, grid lines and full-row single selection; the rows come
// from the window that owns it (LVN_GETDISPINFOW).
void setUpReportList(HWND list, std::span<const forms::ListColumn> columns, UINT dpi);

// The program's icon from its resources, at the system's size for `metric` (SM_CXICON,
// SM_CXSMICON).
inline constexpr int kProgramIconId = 1;
HICON programIcon(int metric, UINT dpi);

}  // namespace vardex::win32
