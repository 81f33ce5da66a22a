#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/forms.h"
#include "core/task.h"

namespace vardex {

// One row of the task list "超级列表框1": its six texts and its `itemValue`, the position of the
// task it belongs to.
struct TaskListRow {
    std::array<std::string, forms::kTaskListColumnCount> cells;
    std::int32_t itemValue = 0;
    // Whether the row's task is enabled: the rows of a disabled task are drawn greyed.
    bool taskEnabled = true;
    // On the task row only: the task's `lastRunText`.
    std::string lastRunText;

    friend bool operator==(const TaskListRow&, const TaskListRow&) = default;
};

// A task becomes its task row (which also shows the first condition), one row for each further
// condition and one row for each action; every row carries the task's position.
std::vector<TaskListRow> buildTaskRows(const TaskTable& table);

// A cell's tooltip: its whole text (the cell may show it cut), and on a task row the time its
// actions last all ran.
std::string cellTooltip(const TaskListRow& row, std::size_t column);

// What shows an action's program, in the list and in the editor: the full path for the kinds
// that start a program, the name alone for every other kind (an End action ends by name, whatever
// folder it carries).
std::string actionProgramText(const Action& action);

// The list's words for a condition's presence and join and an action's kind.
std::string_view presenceWord(ProcessPresence presence);
std::string_view joinWord(ConditionJoin join);
std::string_view actionKindWord(ActionKind kind);

}  // namespace vardex
