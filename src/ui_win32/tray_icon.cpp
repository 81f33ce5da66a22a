#include "ui_win32/tray_icon.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/texts.h"
#include "ui_win32/form_controls.h"

namespace vardex::win32 {

namespace {

constexpr UINT kIconId = 1;

// Copies as much of `text` as fits a fixed field, which always ends with its terminating zero.
template <std::size_t N>
void copyField(wchar_t (&field)[N], std::string_view text) {
    const std::wstring wideText = wide(text);
    const std::size_t length = std::min(wideText.size(), N - 1);
    std::copy_n(wideText.data(), length, field);
    field[length] = L'\0';
}

}  // namespace

TrayIcon::TrayIcon(HWND owner, UINT callbackMessage)
    : m_owner(owner), m_callbackMessage(callbackMessage) {
    m_icon = programIcon(SM_CXSMICON, dpiOf(owner));
}

TrayIcon::~TrayIcon() {
    remove();
    if (m_icon != nullptr) {
        DestroyIcon(m_icon);
    }
}

UINT TrayIcon::taskbarCreatedMessage() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

NOTIFYICONDATAW TrayIcon::baseData() const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = m_owner;
    data.uID = kIconId;
    return data;
}

void TrayIcon::install() {
    remove();
    NOTIFYICONDATAW data = baseData();
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = m_callbackMessage;
    data.hIcon = m_icon;
    copyField(data.szTip, text::kTrayTip);
    if (!Shell_NotifyIconW(NIM_ADD, &data)) {
        // No notification area yet (the shell is still starting): TaskbarCreated brings the
        // icon once there is one.
        std::fprintf(stderr, "vardex: the notification-area icon could not be added (%lu)\n",
                     GetLastError());
    }
    m_installed = true;
}

void TrayIcon::remove() {
    if (!m_installed) {
        return;
    }
    NOTIFYICONDATAW data = baseData();
    Shell_NotifyIconW(NIM_DELETE, &data);
    m_installed = false;
}

void TrayIcon::reinstallAfterShellRestart() {
    if (m_installed) {
        install();
    }
}

void TrayIcon::showNotification(std::string_view title, std::string_view text) {
    if (!m_installed) {
        return;
    }
    NOTIFYICONDATAW data = baseData();
    data.uFlags = NIF_INFO;
    data.dwInfoFlags = NIIF_INFO;
    copyField(data.szInfoTitle, title);
    copyField(data.szInfo, text);
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

}  // namespace vardex::win32
