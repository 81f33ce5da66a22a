#include "monitor/monitor_cycle.h"

#include <algorithm>

#include "monitor/status_texts.h"

namespace vardex {

void MonitorCycle::timerTick() {
    runCycle();
    const std::int64_t now = m_clock.uptimeMs();
    if (m_trayStamp == 0) {
        // 0 means "re-install on this tick", so a clock reading of 0 is stored as 1.
        m_trayStamp = std::max<std::int64_t>(now, 1);
        if (m_host) {
            m_host->installTrayIcon();
        }
    } else if (now - m_trayStamp >= kTrayReinstallMs) {
        m_trayStamp = 0;
    }
}

void MonitorCycle::runNow() {
    if (m_cycleBusy) {
        return;
    }
    m_lookup.clearLastSnapshot();
    runCycle();
}

void MonitorCycle::runCycle() {
    if (m_cycleBusy) {
        return;
    }
    m_cycleBusy = true;
    if (!m_lookup.takeSnapshot()) {
        m_cycleBusy = false;
        return;
    }
    // Lookups between two actions cannot see different processes, so they share one
    // enumeration; every start or end makes the next lookup enumerate afresh.
    m_lookup.beginSharedLookups();
    const std::int32_t count = m_table.count();
    for (std::int32_t i = 1; i <= count && i <= m_table.count(); ++i) {
        Task task = m_table.at(i);
        if (!task.enabled) {
            continue;
        }
        if (!evaluateConditions(task)) {
            for (Action& action : task.actions) {
                action.statusText = status::kActionSkipped;
            }
        } else if (m_actions.runActions(task, m_table)) {
            task.lastRunText = formatLastRunText(m_clock.localNow());
        }
        m_table.replaceAt(i, task);
    }
    m_lookup.endSharedLookups();
    if (m_host) {
        m_host->refreshTaskList();
    }
    m_cycleBusy = false;
}

bool MonitorCycle::evaluateConditions(Task& task) {
    bool result = false;
    const std::size_t count = task.conditions.size();
    for (std::size_t k = 0; k < count; ++k) {
        Condition condition = task.conditions[k];
        const bool found = m_lookup.countsAsRunning(condition.processName);
        const bool holds = condition.presence == ProcessPresence::NotExists ? !found : found;
        if (!holds) {
            condition.statusText = condition.presence == ProcessPresence::NotExists
                                       ? status::kProcessFound
                                       : status::kProcessMissing;
        }
        // Strictly left to right, no precedence; the first condition's join is not consulted.
        if (k == 0) {
            result = holds;
        } else if (condition.join == ConditionJoin::And) {
            result = result && holds;
        } else if (condition.join == ConditionJoin::Or) {
            result = result || holds;
        }
        if (holds) {
            condition.statusText = status::kConditionHolds;
        }
        task.conditions[k] = std::move(condition);
    }
    m_table.storeTask(task, false);
    return result;
}

}  // namespace vardex
