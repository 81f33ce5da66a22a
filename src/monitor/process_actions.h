#pragma once

#include <cstdint>
#include <string>

#include "core/task.h"
#include "monitor/process_lookup.h"
#include "platform/process.h"

namespace vardex {

// The folder and the name of an action joined into the path of the program to start.
std::string targetFullPath(const Action& action);

class ProcessActions {
public:
    ProcessActions(ProcessLookup& lookup, ProcessPlatform& platform)
        : m_lookup(lookup), m_platform(platform) {}

    // Carries out the task's actions in order, writing each one's status text. True when no
    // action was skipped. The task is the caller's to store.
    bool runActions(Task& task);

    // Starts the program at a full path; the process identifier, or 0 on failure.
    std::int32_t startProgram(const std::string& path);
    // Ends the first process of that name; true when one was ended.
    bool endProcessByName(const std::string& name);

private:
    ProcessLookup& m_lookup;
    ProcessPlatform& m_platform;
};

}  // namespace vardex
