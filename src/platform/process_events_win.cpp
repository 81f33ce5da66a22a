// Process events are not available on Windows: the process list is one call there, so the ticks
// find every change at little cost, and the grace after exits still has its own wake-ups.
#include "platform/process_events.h"

namespace vardex {

std::unique_ptr<ProcessEventSource> createProcessEventSource(ProcessEventSource::Changed,
                                                             EventMethods) {
    return nullptr;
}

}  // namespace vardex
