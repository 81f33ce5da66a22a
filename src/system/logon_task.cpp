#include "system/logon_task.h"

#include <utility>

namespace vardex {

LogonTaskSwitch::LogonTaskSwitch(std::unique_ptr<LogonBackend> backend)
    : m_backend(std::move(backend)) {}

bool LogonTaskSwitch::queryLogonTask() {
    return m_backend && m_backend->isRegistered();
}

void LogonTaskSwitch::applyLogonTask(bool checkedAfterClick, LogonTaskView& view) {
    const bool before = !checkedAfterClick;
    if (m_busy) {
        view.setChecked(before);
        return;
    }
    struct BusyScope {
        bool& flag;
        explicit BusyScope(bool& f) : flag(f) { flag = true; }
        ~BusyScope() { flag = false; }
    } busy(m_busy);

    if (m_backend && !m_backend->hasRequiredRights()) {
        view.showMessage(kLogonNeedsRightsMessage);
        view.setChecked(before);
        return;
    }
    const bool done = m_backend && (checkedAfterClick ? m_backend->registerAtLogon()
                                                      : m_backend->unregisterAtLogon());
    if (!done) {
        // The box first shows the truth, then the message explains it.
        view.setChecked(before);
        view.showMessage(kLogonFailedMessage);
    }
}

}  // namespace vardex
