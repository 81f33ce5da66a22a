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
        if (!m_table.at(i).enabled) {
            continue;  // kept exactly as it was, and not copied for nothing
        }
        Task task = m_table.at(i);
        const bool heldBefore = conditionsHeldAtLastLook(task);
        const bool holds = evaluateConditions(task);
        if (!holds) {
            for (Action& action : task.actions) {
                action.statusText = status::kActionSkipped;
            }
        } else if (m_actions.runActions(task)) {
            task.lastRunText = formatLastRunText(m_clock.localNow());
        }
        // The one store of the task in this cycle: at its own position, without renumbering.
        m_table.replaceAt(i, std::move(task));
        if (m_host) {
            m_host->taskEvaluated(m_table.at(i), heldBefore, holds);
        }
    }
    m_lookup.endSharedLookups();
    if (m_host) {
        m_host->refreshTaskList();
    }
    m_cycleBusy = false;
}

namespace {

// Strictly left to right, no precedence; the first condition's join is not consulted.
bool combine(bool result, bool holds, std::size_t index, ConditionJoin join) {
    if (index == 0) {
        return holds;
    }
    if (join == ConditionJoin::And) {
        return result && holds;
    }
    if (join == ConditionJoin::Or) {
        return result || holds;
    }
    return result;
}

}  // namespace

bool conditionsHeldAtLastLook(const Task& task) {
    bool result = false;
    for (std::size_t k = 0; k < task.conditions.size(); ++k) {
        const Condition& condition = task.conditions[k];
        result =
            combine(result, condition.statusText == status::kConditionHolds, k, condition.join);
    }
    return result;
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
        result = combine(result, holds, k, condition.join);
        if (holds) {
            condition.statusText = status::kConditionHolds;
        }
        task.conditions[k] = std::move(condition);
    }
    return result;
}

}  // namespace vardex
