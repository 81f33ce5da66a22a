/*
 * Serves the editor's process drop-downs: it snapshots the running processes through the shared
 * lookup, and it turns a picked process id into the trimmed full path of its program for rows that
 * start a program.
 */
#include "app/process_picker.h"

#include "app/texts.h"
#include "app/user_messages.h"
#include "core/task.h"
#include "core/text.h"
#include "platform/paths.h"

namespace vardex {

std::string resolveImagePath(ProcessPlatform& platform, std::int32_t processId) {
    // Ids of 0 or below give an empty path without asking the platform.
    if (processId <= 0) {
        return {};
    }
    return platform.imagePath(processId);
}

const ProcessSnapshot& ProcessPicker::listProcesses() {
    m_lookup.takeSnapshot();
    return m_lookup.lastSnapshot();
}

std::optional<std::string> ProcessPicker::pickedText(std::int32_t actionKind,
                                                     std::int32_t processId) {
    const auto kind = static_cast<ActionKind>(actionKind);
    // The box index is cast straight to ActionKind; any other kind keeps the picked name.
    if (kind != ActionKind::Start && kind != ActionKind::LowPrivilegeStart) {
        return std::nullopt;
    }
    std::string path = trimBlanks(resolveImagePath(m_platform, processId));
    // A text without a path separator is not a full path, so it counts as not found.
    if (path.empty() || lastPathSeparator(path) == std::string::npos) {
        m_messages.info(text::kPathNotFound);
        return std::nullopt;
    }
    return path;
}

}  // namespace vardex
