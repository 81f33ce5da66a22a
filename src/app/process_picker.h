#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "monitor/process_lookup.h"
#include "platform/process.h"

namespace vardex {

class UserMessages;

// The full path of the program file of a running process; empty when it cannot be found.
std::string resolveImagePath(ProcessPlatform& platform, std::int32_t processId);

// The editor's process drop-downs: their lists show the processes running when they open, and a
// pick in a row that starts a program puts that program's full path into the box.
class ProcessPicker {
public:
    ProcessPicker(ProcessLookup& lookup, ProcessPlatform& platform, UserMessages& messages)
        : m_lookup(lookup), m_platform(platform), m_messages(messages) {}

    // The items of a list about to open, in the system's order, one per process. The monitoring
    // cycle compares with this same snapshot: a change that a list took up is no change for the
    // next cycle.
    const ProcessSnapshot& listProcesses();

    // A pick in an action row of that kind (its kind box's index): the text the box shows
    // afterwards, or nullopt when it keeps the picked name. Only the kinds that start a program
    // take a path; when the path cannot be found, the user is told to complete it by hand.
    std::optional<std::string> pickedText(std::int32_t actionKind, std::int32_t processId);

private:
    ProcessLookup& m_lookup;
    ProcessPlatform& m_platform;
    UserMessages& m_messages;
};

}  // namespace vardex
