#include "monitor/process_actions.h"

#include "monitor/status_texts.h"
#include "platform/paths.h"

namespace vardex {

std::string targetFullPath(const Action& action) {
    return joinFolderAndName(action.targetPath, action.targetName);
}

bool ProcessActions::runActions(Task& task) {
    bool result = true;
    const std::size_t count = task.actions.size();
    for (std::size_t i = 0; i < count; ++i) {
        Action action = task.actions[i];
        // A process in its grace after an exit counts as running for a start, which the program
        // that restarts itself then does not meet twice; but an end sees only what really runs,
        // and never fails for a process that has gone.
        const bool running = action.kind == ActionKind::End
                                 ? m_lookup.isProcessRunning(action.targetName)
                                 : m_lookup.countsAsRunning(action.targetName);
        switch (action.kind) {
            case ActionKind::Start:
            case ActionKind::LowPrivilegeStart: {
                if (running) {
                    action.statusText = status::kStartAlreadyRunning;
                    result = false;
                    break;
                }
                const std::string path = targetFullPath(action);
                const bool started = action.kind == ActionKind::Start
                                         ? startProgram(path) != 0
                                         : m_platform.startProcessUnprivileged(
                                               path, std::string(folderWithSeparatorOf(path)));
                action.statusText = started ? status::kStartSucceeded : status::kStartFailed;
                // A start that did not happen changed no process; later lookups may share on.
                if (started) {
                    m_lookup.invalidateSharedLookups();
                }
                break;
            }
            case ActionKind::End:
                if (!running) {
                    action.statusText = status::kEndNotRunning;
                    result = false;
                    break;
                }
                action.statusText = endProcessByName(action.targetName) ? status::kEndSucceeded
                                                                        : status::kEndFailed;
                // Even a failed end may have met a process on its way out.
                m_lookup.invalidateSharedLookups();
                break;
            default:
                // An unknown kind does nothing and keeps its old status.
                break;
        }
        task.actions[i] = std::move(action);
    }
    return result;
}

std::int32_t ProcessActions::startProgram(const std::string& path) {
    return m_platform.startProcess(path, std::string(folderWithSeparatorOf(path)));
}

bool ProcessActions::endProcessByName(const std::string& name) {
    const auto target = m_lookup.findProcess(name);
    return target && m_platform.terminateProcess(*target);
}

}  // namespace vardex
