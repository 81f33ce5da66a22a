/*
 * Holds what the settings window shows and writes it back. The check boxes and the exit wait start
 * from the current options and change only inside the model. apply checks both numbers, then
 * updates the timer, the interval and the options, and saves.
 */
#include "app/settings_model.h"

#include "app/texts.h"
#include "app/user_messages.h"
#include "core/text.h"

namespace vardex {

// The wait is kept as text, so what the user types is not checked until apply.
SettingsModel::SettingsModel(SettingsServices services)
    : m_services(std::move(services)),
      m_notifications(m_services.options.notifications),
      m_immediate(m_services.options.detection.immediate),
      m_exitGraceText(intToText(m_services.options.detection.exitGraceSeconds)) {}

std::string SettingsModel::intervalText() const {
    return intToText(m_services.interval);
}

bool SettingsModel::apply(std::string_view typed) {
    const std::int32_t value = textToInt(typed);
    if (value <= 0) {
        m_services.messages.info(text::kIntervalNotPositive);
        return false;
    }
    // Both values are checked before anything is written, so a bad wait leaves the interval and
    // timer untouched too.
    const std::int32_t grace = textToInt(m_exitGraceText);
    if (grace < 0 || grace > DetectionSettings::kMaxExitGraceSeconds) {
        m_services.messages.info(text::kExitGraceOutOfRange);
        return false;
    }
    m_services.setTimerPeriod(value);
    m_services.interval = value;
    m_services.options.notifications = m_notifications;
    const DetectionSettings detection{m_immediate, grace};
    // The detection settings are applied only when they actually differ, and only if a callback
    // was given.
    if (detection != m_services.options.detection) {
        m_services.options.detection = detection;
        if (m_services.applyDetection) {
            m_services.applyDetection();
        }
    }
    // The save comes last, after every field has taken its new value.
    m_services.saveConfig();
    return true;
}

}  // namespace vardex
