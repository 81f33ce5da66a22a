#include "monitor/cycle_scheduler.h"

#include <algorithm>

namespace vardex {

void CycleScheduler::processesChanged(std::int64_t now) {
    // Later events of the same burst are seen by the cycle the first one asked for.
    if (!m_eventDue) {
        m_eventDue = now + kSettleMs;
    }
}

std::optional<std::int64_t> CycleScheduler::nextCycleAt() const {
    std::optional<std::int64_t> wanted = m_eventDue;
    if (m_graceEnd && (!wanted || *m_graceEnd < *wanted)) {
        wanted = m_graceEnd;
    }
    if (!wanted || !m_lastCycle) {
        return wanted;
    }
    return std::max(*wanted, *m_lastCycle + m_spacing);
}

bool CycleScheduler::takeDueCycle(std::int64_t now) {
    const std::optional<std::int64_t> due = nextCycleAt();
    if (!due || now < *due) {
        return false;
    }
    if (m_lastCycle && now - *m_lastCycle < kQuietMs) {
        m_spacing = std::min(m_spacing * 2, kMaxSpacingMs);
    } else {
        m_spacing = kFirstSpacingMs;
    }
    m_lastCycle = now;
    m_eventDue.reset();
    // The cycle ends every grace period that has run out; the engine then tells the next end.
    if (m_graceEnd && *m_graceEnd <= now) {
        m_graceEnd.reset();
    }
    return true;
}

}  // namespace vardex
