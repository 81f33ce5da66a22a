#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

class QLineEdit;

namespace vardex {

class MessageBoxes;

// What the settings window changes: the shared interval, the main window's timer and the file.
struct SettingsServices {
    std::int32_t& interval;
    std::function<void(std::int32_t)> setTimerPeriod;
    std::function<void()> saveConfig;
    MessageBoxes& messages;
};

// "设置": sets the monitoring interval. Its close box discards what was typed.
class SettingsWindow final : public QDialog {
    Q_OBJECT
public:
    SettingsWindow(QWidget* owner, SettingsServices services);

    // Handler of "确定".
    void applyInterval();

private:
    SettingsServices m_services;
    QLineEdit* m_intervalEdit = nullptr;
};

}  // namespace vardex
