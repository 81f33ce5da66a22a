#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/editor_row.h"
#include "core/task.h"

namespace vardex {

// A program text split at its last path separator: the folder with the separator, and the rest.
// Both "/" and "\\" separate: a Linux path has only slashes, and tasks written with Windows paths
// keep working.
struct TargetText {
    std::string targetPath;
    std::string targetName;
};
TargetText splitTargetText(std::string_view text);

// Why the rows make no task: the message, and the box that holds the fault.
struct StoreFailure {
    std::string_view message;
    RowKind kind = RowKind::Condition;
    std::int32_t row = 0;  // 1-based

    friend bool operator==(const StoreFailure&, const StoreFailure&) = default;
};

// The task the editor's rows describe: enabled, statuses empty, one condition per condition row
// and one action per action row, texts trimmed. Every condition is checked before any action; the
// first failing row decides.
std::variant<Task, StoreFailure> readEditedTask(std::int32_t editedTaskId,
                                                const std::vector<EditorRow>& conditionRows,
                                                const std::vector<EditorRow>& actionRows);

}  // namespace vardex
