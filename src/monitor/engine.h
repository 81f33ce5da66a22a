#pragma once

#include <memory>

#include "core/task.h"
#include "monitor/clock.h"
#include "monitor/monitor_cycle.h"
#include "monitor/process_actions.h"
#include "monitor/process_lookup.h"
#include "platform/process.h"

namespace vardex {

// The monitoring engine's parts wired together over one task table. `main` owns one; tests build
// one over a fake platform and a settable clock.
class MonitorEngine {
public:
    explicit MonitorEngine(
        TaskTable& table, std::unique_ptr<ProcessPlatform> platform = createSystemProcessPlatform(),
        std::unique_ptr<Clock> clock = std::make_unique<SystemClock>())
        : m_platform(std::move(platform)),
          m_clock(std::move(clock)),
          lookup(*m_platform, kSystemNameSpelling, m_clock.get()),
          actions(lookup, *m_platform),
          cycle(table, lookup, actions, *m_clock) {}

    ProcessPlatform& platform() { return *m_platform; }
    Clock& clock() { return *m_clock; }

private:
    std::unique_ptr<ProcessPlatform> m_platform;
    std::unique_ptr<Clock> m_clock;

public:
    ProcessLookup lookup;
    ProcessActions actions;
    MonitorCycle cycle;
};

}  // namespace vardex
