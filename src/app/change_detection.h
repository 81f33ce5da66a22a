#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/detection_settings.h"
#include "core/task.h"
#include "monitor/cycle_scheduler.h"
#include "monitor/engine.h"
#include "platform/process_events.h"

namespace vardex {

class MainView;

// Makes a process event source that calls `changed`; nullptr when the system has none.
using ProcessEventSourceFactory =
    std::function<std::unique_ptr<ProcessEventSource>(ProcessEventSource::Changed changed)>;

// The names of the processes that the enabled tasks use, in conditions and actions alike: in
// lower case, without repeats, sorted.
std::vector<std::string> watchedProcessNames(const TaskTable& table);

// The cycles between two ticks: those that the process event source asks for while
// "进程变化时立即检测" is on, and those that end a grace period after an exit. It only makes
// cycles come sooner; what a cycle does stays the engine's. Everything here runs on the
// interface's thread; the source's reports come from its own thread and are posted over.
class ChangeDetection {
public:
    ChangeDetection(MonitorEngine& engine, ProcessEventSourceFactory eventSources);
    ~ChangeDetection();
    ChangeDetection(const ChangeDetection&) = delete;
    ChangeDetection& operator=(const ChangeDetection&) = delete;

    // The interface that carries the reports over and keeps the wake-up timer; set before
    // `apply`, and kept until `stop`.
    void setView(MainView& view) { m_view = &view; }

    // Takes the settings: starts or stops the event source, sets the grace after exits.
    void apply(const DetectionSettings& settings, const TaskTable& table);
    // The rules have changed: the names that matter may have.
    void rulesChanged(const TaskTable& table);
    // The interface's wake-up timer went off.
    void wakeUp();
    // Stops the event source: from now on nothing is posted to the interface.
    void stop();

    bool watchingEvents() const { return m_source != nullptr; }

private:
    // Shared with the work posted to the interface, which may outlive this object.
    struct Mailbox {
        std::atomic<bool> posted{false};
    };

    void reportFromSource();
    void processesChanged();
    void arm();

    MonitorEngine& m_engine;
    ProcessEventSourceFactory m_eventSources;
    MainView* m_view = nullptr;
    CycleScheduler m_scheduler;
    std::unique_ptr<ProcessEventSource> m_source;
    std::vector<std::string> m_names;
    std::shared_ptr<Mailbox> m_mailbox = std::make_shared<Mailbox>();
    // When the wake-up timer is set to go off; nullopt when it is not set.
    std::optional<std::int64_t> m_armedFor;
};

}  // namespace vardex
