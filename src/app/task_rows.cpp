#include "app/task_rows.h"

#include "app/texts.h"
#include "core/text.h"
#include "monitor/process_actions.h"

namespace vardex {

namespace {

enum Column : std::size_t { kId, kEnabled, kJudgement, kProcess, kCondition, kStatus };

bool startsProgram(ActionKind kind) {
    return kind == ActionKind::Start || kind == ActionKind::LowPrivilegeStart;
}

}  // namespace

std::string_view presenceWord(ProcessPresence presence) {
    return text::kPresenceWords[presence == ProcessPresence::Exists ? 0 : 1];
}

std::string_view joinWord(ConditionJoin join) {
    return text::kJoinWords[join == ConditionJoin::And ? 1 : 0];
}

std::string_view actionKindWord(ActionKind kind) {
    switch (kind) {
        case ActionKind::Start:
        case ActionKind::LowPrivilegeStart:
            return text::kActionKindWords[static_cast<std::size_t>(kind)];
        default:
            // A kind the program does not know reads as End.
            return text::kActionKindWords[static_cast<std::size_t>(ActionKind::End)];
    }
}

std::string actionProgramText(const Action& action) {
    return startsProgram(action.kind) ? targetFullPath(action) : action.targetName;
}

std::vector<TaskListRow> buildTaskRows(const TaskTable& table) {
    std::vector<TaskListRow> rows;
    const std::int32_t count = table.count();
    for (std::int32_t position = 1; position <= count; ++position) {
        const Task& task = table.at(position);
        TaskListRow taskRow;
        taskRow.itemValue = position;
        taskRow.taskEnabled = task.enabled;
        taskRow.lastRunText = task.lastRunText;
        taskRow.cells[kId] = intToText(task.id);
        taskRow.cells[kEnabled] = task.enabled ? text::kEnabled : text::kDisabled;
        taskRow.cells[kStatus] = task.statusText;
        rows.push_back(std::move(taskRow));

        for (std::size_t j = 0; j < task.conditions.size(); ++j) {
            const Condition& condition = task.conditions[j];
            if (j > 0) {
                rows.push_back(TaskListRow{{}, position, task.enabled, {}});
            }
            TaskListRow& row = rows.back();
            // The first condition's join is never shown.
            row.cells[kJudgement] = j == 0 ? text::kFirstConditionWord : joinWord(condition.join);
            row.cells[kProcess] = condition.processName;
            row.cells[kCondition] = presenceWord(condition.presence);
            row.cells[kStatus] = condition.statusText;
        }

        for (const Action& action : task.actions) {
            TaskListRow row{{}, position, task.enabled, {}};
            row.cells[kJudgement] = actionKindWord(action.kind);
            row.cells[kProcess] = actionProgramText(action);
            row.cells[kCondition] = text::kActionConditionCell;
            row.cells[kStatus] = action.statusText;
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

std::string cellTooltip(const TaskListRow& row, std::size_t column) {
    std::string tip = row.cells.at(column);
    if (!row.lastRunText.empty()) {
        if (!tip.empty()) {
            tip.push_back('\n');
        }
        tip.append(text::kLastRunLabel).append(row.lastRunText);
    }
    return tip;
}

}  // namespace vardex
