#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vardex {

// Tells the program, soon after it happens, that a process whose name matters started, took
// another name or ended, so that a monitoring cycle can run without waiting for the next tick.
// It only hastens cycles: a cycle still compares the whole process list, so an event that is
// missed (the system drops them under load) costs nothing but the time until the next tick.
class ProcessEventSource {
public:
    // How the source learns of processes.
    enum class Method {
        // The system reports every start, change of program or name, and end as it happens.
        SystemEvents,
        // The ends of the processes that matter are waited for; starts are found by looking for
        // new process identifiers a few times a second.
        ExitWaitsAndLooks,
    };

    // Called on the source's own thread, often several times for one burst of processes; the
    // receiver gathers them.
    using Changed = std::function<void()>;

    virtual ~ProcessEventSource() = default;

    // The executable names whose processes matter, compared letter case aside (ASCII letters).
    // Until the first call none do. Callable from any thread.
    virtual void watchNames(std::vector<std::string> names) = 0;

    virtual Method method() const = 0;
};

// Which methods a source may use: the best one the program is allowed, or only the one that needs
// no rights (which a program with rights can then still try).
enum class EventMethods { Best, WithoutRights };

// A source that calls `changed` from now on until it is destroyed; nullptr when this system
// offers no way to learn of processes between two looks (the caller then relies on its ticks).
std::unique_ptr<ProcessEventSource> createProcessEventSource(
    ProcessEventSource::Changed changed, EventMethods methods = EventMethods::Best);

}  // namespace vardex
