#pragma once

#include <cstdint>

#include "core/task.h"
#include "monitor/clock.h"
#include "monitor/process_actions.h"
#include "monitor/process_lookup.h"

namespace vardex {

// What the engine asks of the window. Implemented by the main window; a recorder in tests.
class MonitorHost {
public:
    virtual ~MonitorHost() = default;
    virtual void refreshTaskList() = 0;
    virtual void installTrayIcon() = 0;
    // An enabled task was evaluated and stored back: whether its conditions held at the look
    // before (as its conditions' status texts said) and whether they hold now. When they hold,
    // its actions carry the status texts of this run.
    virtual void taskEvaluated(const Task& /*task*/, bool /*heldBefore*/, bool /*holdsNow*/) {}
};

// Whether a task's conditions held when they were last evaluated, read from their status texts
// by the same left-to-right rule; false for conditions never evaluated since loading or editing.
bool conditionsHeldAtLastLook(const Task& task);

// The monitoring cycle: on every tick, when the set of running processes has changed, every
// enabled task's conditions are evaluated and its actions run or marked skipped.
class MonitorCycle {
public:
    static constexpr std::int64_t kTrayReinstallMs = 600000;

    MonitorCycle(TaskTable& table, ProcessLookup& lookup, ProcessActions& actions, Clock& clock)
        : m_table(table), m_lookup(lookup), m_actions(actions), m_clock(clock) {}

    void setHost(MonitorHost* host) { m_host = host; }

    void timerTick();
    void runNow();
    void runCycle();
    // Whether the task's conditions, combined, hold; writes each condition's status. The task is
    // the caller's to store.
    bool evaluateConditions(Task& task);

    bool cycleBusy() const { return m_cycleBusy; }
    std::int64_t trayStamp() const { return m_trayStamp; }

private:
    TaskTable& m_table;
    ProcessLookup& m_lookup;
    ProcessActions& m_actions;
    Clock& m_clock;
    MonitorHost* m_host = nullptr;
    bool m_cycleBusy = false;
    std::int64_t m_trayStamp = 0;
};

}  // namespace vardex
