// Process events on Windows: none yet. The process list is one call there, so the ticks find
// every change; a source could subscribe to the kernel's process trace events (which needs
// administrator rights) or to WMI's process start and stop notifications.
#include "platform/process_events.h"

namespace vardex {

std::unique_ptr<ProcessEventSource> createProcessEventSource(ProcessEventSource::Changed,
                                                             EventMethods) {
    return nullptr;
}

}  // namespace vardex
