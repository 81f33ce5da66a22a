#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/config_format.h"

namespace vardex {

class UserMessages;

// What the settings window changes: the shared interval, the main window's timer, the program's
// own settings and the file.
struct SettingsServices {
    std::int32_t& interval;
    std::function<void(std::int32_t)> setTimerPeriod;
    std::function<void()> saveConfig;
    UserMessages& messages;
    ConfigOptions& options;
};

// "设置" without its controls. Its close box discards what was typed, so only `apply` changes
// anything.
class SettingsModel {
public:
    explicit SettingsModel(SettingsServices services)
        : m_services(std::move(services)), m_notifications(m_services.options.notifications) {}

    // What "编辑框检测间隔" shows when the window opens: the current interval.
    std::string intervalText() const;

    // The check box "通知选择框": the setting when the window opens, then as the user sets it.
    // Nothing changes before "确定".
    bool notifications() const { return m_notifications; }
    void setNotifications(bool on) { m_notifications = on; }

    // "确定" with the edit box's text. A value above 0 sets the timer's period, then the interval
    // and the check boxes' settings, then saves: true, and the window closes. Anything else (no
    // leading digits, 0, a negative number) tells the user and changes nothing.
    bool apply(std::string_view typed);

private:
    SettingsServices m_services;
    bool m_notifications;
};

}  // namespace vardex
