#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <functional>

namespace vardex {

// The notification-area icon. Only the activation that shows or hides the main window is
// handled: a double click, or the single activation of trays that never report double clicks
// (the StatusNotifierItem trays of KDE, GNOME with AppIndicator, and others). Trays that do
// report double clicks also report the first click of every double click; that one is ignored.
class TrayIcon final : public QObject {
    Q_OBJECT
public:
    // `singleActivationTray` tells whether the desktop's tray reports single activations only;
    // by default the session bus is asked whether a StatusNotifierItem host is there.
    explicit TrayIcon(QObject* parent = nullptr, std::function<bool()> singleActivationTray = {});

    // Removes the icon if it is shown, then adds it again with its picture and tip.
    void install();
    void remove();
    bool isInstalled() const { return m_installed; }

    QSystemTrayIcon& systemIcon() { return m_icon; }

    // True when the desktop has a notification area that can show the icon.
    static bool trayAvailable();
    // The program's own picture.
    static QIcon programIcon();

signals:
    void toggleRequested();

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon m_icon;
    std::function<bool()> m_singleActivationTray;
    bool m_singleActivation = false;
    bool m_installed = false;
};

}  // namespace vardex
