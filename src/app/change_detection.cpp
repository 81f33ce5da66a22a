/*
 * Turns the enabled tasks' process names into a watch list and makes monitoring cycles come sooner
 * than the timer's ticks. `apply` starts or stops the event source and hands it that list. The
 * source's reports arrive on its own thread and are posted to the interface's thread; there they
 * reach the scheduler and re-arm the interface's wake-up timer. Grace ends from the engine's
 * lookup take the same path. The shared `Mailbox` flag merges reports that arrive while one post
 * is still pending, and `m_armedFor` keeps the timer from being set again to the time it already
 * has.
 */
#include "app/change_detection.h"

#include <algorithm>
#include <limits>

#include "app/main_view.h"
#include "core/text.h"

namespace vardex {

// Sorting and dropping repeats gives one fixed form, so `rulesChanged` can compare whole lists.
// For example, "Foo.exe" in a condition and "foo.exe" in an action become a single "foo.exe".
// Empty names are skipped.
std::vector<std::string> watchedProcessNames(const TaskTable& table) {
    std::vector<std::string> names;
    const auto add = [&names](const std::string& name) {
        if (!name.empty()) {
            names.push_back(asciiLower(name));
        }
    };
    for (const Task& task : table.tasks()) {
        if (!task.enabled) {
            continue;
        }
        for (const Condition& condition : task.conditions) {
            add(condition.processName);
        }
        for (const Action& action : task.actions) {
            add(action.targetName);
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

ChangeDetection::ChangeDetection(MonitorEngine& engine, ProcessEventSourceFactory eventSources)
    : m_engine(engine), m_eventSources(std::move(eventSources)) {
    m_engine.lookup.setGraceListener([this](std::optional<std::int64_t> end) {
        m_scheduler.setGraceEnd(end);
        arm();
    });
}

ChangeDetection::~ChangeDetection() {
    stop();
    m_engine.lookup.setGraceListener({});
}

void ChangeDetection::apply(const DetectionSettings& settings, const TaskTable& table) {
    if (!settings.immediate) {
        m_source.reset();
    } else if (!m_source && m_eventSources) {
        // A new source has been told nothing yet, so clearing the last list makes the following
        // `rulesChanged` send it the full list.
        m_names.clear();
        m_source = m_eventSources([this] { reportFromSource(); });
    }
    rulesChanged(table);
    // The seconds are widened to 64 bits before the multiplication; for example, 3 becomes 3000
    // ms.
    m_engine.lookup.setExitGrace(std::int64_t{settings.exitGraceSeconds} * 1000);
}

void ChangeDetection::rulesChanged(const TaskTable& table) {
    if (!m_source) {
        return;
    }
    std::vector<std::string> names = watchedProcessNames(table);
    if (names != m_names) {
        m_names = names;
        m_source->watchNames(std::move(names));
    }
}

void ChangeDetection::stop() {
    // Joins the source's thread: no report can come after this.
    m_source.reset();
}

void ChangeDetection::reportFromSource() {
    // One report at a time is on its way; those that come meanwhile are seen by it.
    if (m_mailbox->posted.exchange(true)) {
        return;
    }
    // The weak pointer lets a post that runs after this object is gone find no mailbox and touch
    // nothing. The flag is cleared before the work, so a report arriving during it posts again.
    m_view->post([this, mailbox = std::weak_ptr<Mailbox>(m_mailbox)] {
        const auto alive = mailbox.lock();
        if (!alive) {
            return;
        }
        alive->posted = false;
        processesChanged();
    });
}

void ChangeDetection::processesChanged() {
    m_scheduler.processesChanged(m_engine.clock().uptimeMs());
    arm();
}

void ChangeDetection::wakeUp() {
    // The timer has just gone off, so forgetting its time makes `arm` set it again even for the
    // same moment.
    m_armedFor.reset();
    if (m_scheduler.takeDueCycle(m_engine.clock().uptimeMs())) {
        m_engine.cycle.runCycle();
    }
    arm();
}

void ChangeDetection::arm() {
    if (m_view == nullptr) {
        return;
    }
    const std::optional<std::int64_t> next = m_scheduler.nextCycleAt();
    if (next == m_armedFor) {
        return;
    }
    m_armedFor = next;
    if (!next) {
        m_view->setWakeTimer(-1);
        return;
    }
    // For example, a next cycle at 10500 with the uptime at 10000 gives 500 ms. An overdue cycle
    // gives 0, and anything beyond the 32-bit range is capped.
    const std::int64_t delay = *next - m_engine.clock().uptimeMs();
    m_view->setWakeTimer(static_cast<std::int32_t>(
        std::clamp<std::int64_t>(delay, 0, std::numeric_limits<std::int32_t>::max())));
}

}  // namespace vardex
