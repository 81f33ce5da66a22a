#pragma once

#include <windows.h>

#include <shellapi.h>

#include <string_view>

namespace vardex::win32 {

// The notification-area icon of a window: its picture and tip, its events as `callbackMessage`
// to that window (lParam the mouse message), and balloons for the program's notifications.
class TrayIcon {
public:
    TrayIcon(HWND owner, UINT callbackMessage);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Removes the icon if it is shown, then adds it again.
    void install();
    void remove();
    bool isInstalled() const { return m_installed; }
    // The shell's notification area started again (Explorer restarted): the icon it lost comes
    // back, if it was there.
    void reinstallAfterShellRestart();

    // A balloon from the icon; nothing while the icon is not shown.
    void showNotification(std::string_view title, std::string_view text);

    // The message the shell broadcasts when its notification area is made anew.
    static UINT taskbarCreatedMessage();

private:
    NOTIFYICONDATAW baseData() const;

    HWND m_owner;
    UINT m_callbackMessage;
    HICON m_icon = nullptr;
    bool m_installed = false;
};

}  // namespace vardex::win32
