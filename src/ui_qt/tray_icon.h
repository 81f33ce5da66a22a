#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

#include "app/forms.h"

class QMenu;

namespace vardex {

// The notification-area icon. Its activation shows or hides the main window: a double click, or
// the single activation of trays that never report double clicks (the StatusNotifierItem trays of
// KDE, GNOME with AppIndicator, and others). Trays that do report double clicks also report the
// first click of every double click; that one is ignored. A right click opens its menu (the
// form data's tray menu); the icon also carries the program's notifications.
class TrayIcon final : public QObject {
    Q_OBJECT
public:
    // `singleActivationTray` tells whether the desktop's tray reports single activations only;
    // by default the session bus is asked whether a StatusNotifierItem host is there.
    explicit TrayIcon(QObject* parent = nullptr, std::function<bool()> singleActivationTray = {});
    ~TrayIcon() override;

    // Removes the icon if it is shown, then adds it again with its picture and tip.
    void install();
    void remove();
    bool isInstalled() const { return m_installed; }

    QSystemTrayIcon& systemIcon() { return m_icon; }
    QMenu* menu() const { return m_menu.get(); }

    // A short notification from the icon: the desktop's notification service where there is
    // one, else the tray's balloon. Nothing while the icon is not shown.
    void showNotification(const QString& title, const QString& text);

    // True when the desktop has a notification area that can show the icon.
    static bool trayAvailable();
    // The program's own picture.
    static QIcon programIcon();

signals:
    void toggleRequested();
    void menuItemChosen(forms::TrayMenuItem item);

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon m_icon;
    // A menu has no owner widget here: the icon is no widget.
    std::unique_ptr<QMenu> m_menu;
    std::function<bool()> m_singleActivationTray;
    bool m_singleActivation = false;
    bool m_installed = false;
};

}  // namespace vardex
