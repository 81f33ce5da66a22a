#include "ui_qt/tray_icon.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QMenu>

#include "app/forms.h"
#include "app/texts.h"
#include "ui_qt/form_widgets.h"

namespace vardex {

namespace {

// Qt talks to such a host when one is registered and then never sees a double click.
bool statusNotifierHostPresent() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return false;
    }
    return bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

// Without a display there is nothing to show the icon on, and Qt's fallback tray only warns.
bool displayHasTray() {
    return QGuiApplication::platformName() != QLatin1String("offscreen") &&
           QGuiApplication::platformName() != QLatin1String("minimal");
}

}  // namespace

TrayIcon::TrayIcon(QObject* parent, std::function<bool()> singleActivationTray)
    : QObject(parent),
      m_icon(programIcon(), this),
      m_singleActivationTray(std::move(singleActivationTray)) {
    if (!m_singleActivationTray) {
        m_singleActivationTray = [] { return displayHasTray() && statusNotifierHostPresent(); };
    }
    m_icon.setObjectName(qs(forms::kTrayIconName));
    m_icon.setToolTip(qs(text::kTrayTip));
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::onActivated);

    m_menu = std::make_unique<QMenu>();
    m_menu->setObjectName(qs(forms::kTrayMenuName));
    for (const forms::TrayMenuEntry& entry : forms::kTrayMenu) {
        if (entry.separated) {
            m_menu->addSeparator();
        }
        connect(m_menu->addAction(qs(entry.text)), &QAction::triggered, this,
                [this, item = entry.item] { emit menuItemChosen(item); });
    }
    m_icon.setContextMenu(m_menu.get());
}

TrayIcon::~TrayIcon() {
    m_icon.setContextMenu(nullptr);
}

void TrayIcon::showNotification(const QString& title, const QString& text) {
    if (m_icon.isVisible()) {
        m_icon.showMessage(title, text, programIcon(), 5000);
    }
}

QIcon TrayIcon::programIcon() {
    return QIcon(QStringLiteral(":/vardex-48.png"));
}

bool TrayIcon::trayAvailable() {
    return displayHasTray() && QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::install() {
    remove();
    m_icon.setIcon(programIcon());
    m_icon.setToolTip(qs(text::kTrayTip));
    // Asked at every install: the tray may have changed since (a panel restarted).
    m_singleActivation = m_singleActivationTray();
    if (displayHasTray()) {
        m_icon.show();
    }
    m_installed = true;
}

void TrayIcon::remove() {
    if (m_icon.isVisible()) {
        m_icon.hide();
    }
    m_installed = false;
}

void TrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick ||
        (reason == QSystemTrayIcon::Trigger && m_singleActivation)) {
        emit toggleRequested();
    }
}

}  // namespace vardex
