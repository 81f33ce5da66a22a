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
    // Puts the detection settings, once changed, into effect (may be empty).
    std::function<void()> applyDetection;
};

// "设置" without its controls. Its close box discards what was typed, so only `apply` changes
// anything.
class SettingsModel {
public:
    explicit SettingsModel(SettingsServices services);

    // What "编辑框检测间隔" shows when the window opens: the current interval.
    std::string intervalText() const;

    // The check box "通知选择框": the setting when the window opens, then as the user sets it.
    // Nothing changes before "确定".
    bool notifications() const { return m_notifications; }
    void setNotifications(bool on) { m_notifications = on; }

    // The check box "进程变化时立即检测" and the seconds of "退出后等待": the current settings
    // when the window opens, then what the user sets.
    bool immediateDetection() const { return m_immediate; }
    void setImmediateDetection(bool on) { m_immediate = on; }
    const std::string& exitGraceText() const { return m_exitGraceText; }
    void setExitGraceText(std::string_view text) { m_exitGraceText = text; }

    // "确定" with the interval's text. An interval above 0 and a wait of 0 to
    // DetectionSettings::kMaxExitGraceSeconds seconds (both read by the shared text-to-integer
    // rule, so an empty wait is 0) set the timer's period, then the interval and the check boxes'
    // settings, put changed detection settings into effect, then save: true, and the window
    // closes. Anything else tells the user what is wrong and changes nothing.
    bool apply(std::string_view typed);

private:
    SettingsServices m_services;
    bool m_notifications;
    bool m_immediate;
    std::string m_exitGraceText;
};

}  // namespace vardex
