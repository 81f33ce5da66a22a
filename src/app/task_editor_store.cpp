#include "app/task_editor_store.h"

#include "app/texts.h"
#include "core/text.h"
#include "platform/paths.h"

namespace vardex {

namespace {

bool startsProgram(ActionKind kind) {
    return kind == ActionKind::Start || kind == ActionKind::LowPrivilegeStart;
}

std::int32_t rowNumber(std::size_t index) {
    return static_cast<std::int32_t>(index + 1);
}

}  // namespace

TargetText splitTargetText(std::string_view text) {
    return {std::string(folderWithSeparatorOf(text)), std::string(fileNameOf(text))};
}

std::variant<Task, StoreFailure> readEditedTask(std::int32_t editedTaskId,
                                                const std::vector<EditorRow>& conditionRows,
                                                const std::vector<EditorRow>& actionRows) {
    Task task;
    task.id = editedTaskId;
    // Storing from the editor also switches a disabled task back on.
    task.enabled = true;

    for (std::size_t i = 0; i < conditionRows.size(); ++i) {
        const EditorRow& row = conditionRows[i];
        Condition condition;
        condition.join = static_cast<ConditionJoin>(row.choice);
        condition.presence = static_cast<ProcessPresence>(row.presence);
        condition.processName = trimBlanks(row.text);
        if (condition.processName.empty()) {
            return StoreFailure{text::kEmptyConditionProcess, RowKind::Condition, rowNumber(i)};
        }
        task.conditions.push_back(std::move(condition));
    }

    for (std::size_t i = 0; i < actionRows.size(); ++i) {
        const EditorRow& row = actionRows[i];
        Action action;
        action.kind = static_cast<ActionKind>(row.choice);
        const std::string target = trimBlanks(row.text);
        if (target.empty()) {
            return StoreFailure{text::kEmptyTargetProcess, RowKind::Action, rowNumber(i)};
        }
        if (lastPathSeparator(target) == std::string::npos) {
            // Ending goes by name alone; starting needs the program's full path.
            if (startsProgram(action.kind)) {
                return StoreFailure{text::kStartNeedsFullPath, RowKind::Action, rowNumber(i)};
            }
            action.targetName = target;
        } else {
            TargetText split = splitTargetText(target);
            action.targetPath = std::move(split.targetPath);
            action.targetName = std::move(split.targetName);
        }
        task.actions.push_back(std::move(action));
    }
    return task;
}

}  // namespace vardex
