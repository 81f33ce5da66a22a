#include "app/settings_model.h"

#include "app/texts.h"
#include "app/user_messages.h"
#include "core/text.h"

namespace vardex {

std::string SettingsModel::intervalText() const {
    return intToText(m_services.interval);
}

bool SettingsModel::apply(std::string_view typed) {
    const std::int32_t value = textToInt(typed);
    if (value <= 0) {
        m_services.messages.info(text::kIntervalNotPositive);
        return false;
    }
    m_services.setTimerPeriod(value);
    m_services.interval = value;
    m_services.options.notifications = m_notifications;
    m_services.saveConfig();
    return true;
}

}  // namespace vardex
