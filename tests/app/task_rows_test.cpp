/*
 * Checks how buildTaskRows turns a TaskTable into display rows. A task's first row carries the
 * task's position, its enabled word and its first condition, if any. Each further condition and
 * each action adds a row, and every row is tagged with the task's 1-based position in itemValue.
 * Helpers build conditions and actions in a fixed argument order, copy a row's cells into a plain
 * vector, and move tasks into a fresh table before building rows. Later tests cover the judgement
 * and program columns per action kind, the join words, the enabled flag on every row and the
 * cellTooltip texts.
 */
#include "app/task_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vardex {
namespace {

using Cells = std::vector<std::string>;

// Takes the arguments in Condition's aggregate field order (join, process name, presence, status),
// with the status empty by default.
Condition condition(ConditionJoin join, const char* name, ProcessPresence presence,
                    const char* status = "") {
    return Condition{join, name, presence, status};
}

// Action's aggregate takes the name before the folder, so this swaps them to let call sites read
// kind, folder, name; the status is empty by default.
Action action(ActionKind kind, const char* folder, const char* name, const char* status = "") {
    return Action{name, folder, kind, status};
}

// Copies the row's cells into a vector of strings so a whole row compares in one EXPECT_EQ.
Cells cells(const TaskListRow& row) {
    return Cells(row.cells.begin(), row.cells.end());
}

// Moves each task into a fresh table, then builds the rows from that table.
std::vector<TaskListRow> rowsOf(std::vector<Task> tasks) {
    TaskTable table;
    for (Task& task : tasks) {
        table.append(std::move(task));
    }
    return buildTaskRows(table);
}

// The columns are position, enabled word, join or action word, program, presence and status.
TEST(TaskRows, TaskWithTwoConditionsAndAStartGivesThreeRows) {
    Task task;
    task.enabled = true;
    // The task's own status is not shown, because the first row's status column takes the first
    // condition's status.
    task.statusText = "never shown";
    task.conditions = {
        condition(ConditionJoin::Or, "a.exe", ProcessPresence::Exists, "√ 条件满足！"),
        condition(ConditionJoin::And, "b.exe", ProcessPresence::NotExists, "s2")};
    // The folder has no trailing separator, so the program cell gets a "/" between folder and
    // name; action rows show "-" in the presence column.
    task.actions = {action(ActionKind::Start, "/opt/tools", "c.exe", "s3")};

    const auto rows = rowsOf({task});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(cells(rows[0]), (Cells{"1", "启用", "当", "a.exe", "存在", "√ 条件满足！"}));
    EXPECT_EQ(cells(rows[1]), (Cells{"", "", "且", "b.exe", "不存在", "s2"}));
    EXPECT_EQ(cells(rows[2]), (Cells{"", "", "启动", "/opt/tools/c.exe", "-", "s3"}));
    for (const TaskListRow& row : rows) {
        EXPECT_EQ(row.itemValue, 1);
    }
}

// With no conditions, the task row leaves the join, program and presence columns empty and shows
// the task's own statusText instead.
TEST(TaskRows, TaskWithoutConditionsShowsItsOwnStatus) {
    Task task;
    task.enabled = false;
    task.statusText = "任务状态";
    task.actions = {action(ActionKind::End, "", "x.exe", "其他：条件不满足，跳过执行")};

    const auto rows = rowsOf({task});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(cells(rows[0]), (Cells{"1", "不启用", "", "", "", "任务状态"}));
    EXPECT_EQ(cells(rows[1]), (Cells{"", "", "结束", "x.exe", "-", "其他：条件不满足，跳过执行"}));
}

// A default Task is disabled and, with no conditions or actions, gives only its task row, whose
// status column is empty.
TEST(TaskRows, TaskWithoutConditionsAndActionsIsOneRow) {
    const auto rows = rowsOf({Task{}});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(cells(rows[0]), (Cells{"1", "不启用", "", "", "", ""}));
}

// Each case builds a one-action task, so row 1 is the action row; actionProgramText must agree
// with that row's program column.
TEST(TaskRows, ActionProgramTextByKind) {
    struct Case {
        ActionKind kind;
        const char* folder;
        const char* name;
        const char* judgement;
        const char* program;
    };
    const Case cases[] = {
        // An End action names its process only, whatever folder it carries.
        {ActionKind::End, "C:\\Tools\\", "c.exe", "结束", "c.exe"},
        {ActionKind::End, "/opt/tools/", "c.exe", "结束", "c.exe"},
        {ActionKind::Start, "", "c.exe", "启动", "c.exe"},
        {ActionKind::Start, "/opt/tools/", "c.exe", "启动", "/opt/tools/c.exe"},
        // A folder written on Windows already ends with its separator; none is added.
        {ActionKind::Start, "C:\\Tools\\", "c.exe", "启动", "C:\\Tools\\c.exe"},
        {ActionKind::LowPrivilegeStart, "/opt/tools", "c.exe", "低权限启动", "/opt/tools/c.exe"},
        {ActionKind::LowPrivilegeStart, "", "c.exe", "低权限启动", "c.exe"},
        {ActionKind::LowPrivilegeStart, "/opt/tools/", "", "低权限启动", "/opt/tools/"},
        // A kind the program does not know reads as End.
        {static_cast<ActionKind>(7), "/opt/tools", "c.exe", "结束", "c.exe"},
    };
    for (const Case& c : cases) {
        Task task;
        task.actions = {action(c.kind, c.folder, c.name)};
        const auto rows = rowsOf({task});
        ASSERT_EQ(rows.size(), 2u);
        // The streamed folder and name identify which case failed.
        EXPECT_EQ(rows[1].cells[2], c.judgement) << c.folder << c.name;
        EXPECT_EQ(rows[1].cells[3], c.program) << c.folder << c.name;
        EXPECT_EQ(actionProgramText(task.actions[0]), c.program) << c.folder << c.name;
    }
}

TEST(TaskRows, ConditionJoinsAfterTheFirst) {
    Task task;
    // The first condition's join is never shown: it reads "当" whatever it holds.
    task.conditions = {condition(ConditionJoin::And, "a", ProcessPresence::NotExists),
                       condition(ConditionJoin::Or, "b", ProcessPresence::Exists),
                       condition(ConditionJoin::And, "c", ProcessPresence::Exists)};
    // Three conditions and no actions give exactly three rows.
    const auto rows = rowsOf({task});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].cells[2], "当");
    EXPECT_EQ(rows[0].cells[4], "不存在");
    EXPECT_EQ(rows[1].cells[2], "或");
    EXPECT_EQ(rows[2].cells[2], "且");
}

// The loop gives tasks with 1, 2 and 3 conditions plus two actions each: 3, 4 and 5 rows, twelve
// in all.
TEST(TaskRows, EveryRowCarriesItsTasksPosition) {
    std::vector<Task> tasks;
    for (int i = 0; i < 3; ++i) {
        Task task;
        task.conditions.assign(static_cast<std::size_t>(i + 1),
                               condition(ConditionJoin::Or, "p", ProcessPresence::Exists));
        task.actions.assign(2, action(ActionKind::End, "", "q"));
        tasks.push_back(task);
    }
    const auto rows = rowsOf(tasks);
    // Task i shows i conditions (the first on its task row) and two actions.
    const std::vector<std::int32_t> expected = {1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3};
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r].itemValue, expected[r]) << "row " << r;
    }
    // Only a task's first row shows the position text; rows 3 and 7 are the first rows of tasks 2
    // and 3.
    EXPECT_EQ(rows[3].cells[0], "2");
    EXPECT_EQ(rows[7].cells[0], "3");
}

// taskEnabled is copied onto every row of a task, while the enabled word appears only in the task
// row's cells.
TEST(TaskRows, RowsKnowWhetherTheirTaskIsEnabledAndTheTaskRowWhenItLastRan) {
    Task ran;
    ran.enabled = true;
    // A non-empty last-run text makes cellTooltip append a labelled line to every cell of the task
    // row, but not to the condition or action rows.
    ran.lastRunText = "2026年12月11日18时";
    ran.conditions = {condition(ConditionJoin::Or, "a", ProcessPresence::Exists, "√ 条件满足！")};
    // The action row's tooltip is the joined folder and name, with no last-run line.
    ran.actions = {action(ActionKind::Start, "/opt/a very long folder", "tool", "成功")};
    Task off;
    off.enabled = false;
    off.actions = {action(ActionKind::End, "", "x")};

    const auto rows = rowsOf({ran, off});
    ASSERT_EQ(rows.size(), 4u);
    // off has no conditions and one action, giving rows 2 and 3.
    const bool enabled[] = {true, true, false, false};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r].taskEnabled, enabled[r]) << "row " << r;
    }
    struct Case {
        std::size_t row;
        std::size_t column;
        std::string tip;
    };
    const Case cases[] = {
        // A cell's whole text, and on the task row when the actions last all ran.
        {0, 3, "a\n上次执行：2026年12月11日18时"},
        {0, 5, "√ 条件满足！\n上次执行：2026年12月11日18时"},
        {0, 0, "1\n上次执行：2026年12月11日18时"},
        {1, 3, "/opt/a very long folder/tool"},
        // A task that never ran all its actions, and empty cells.
        {2, 1, "不启用"},
        {2, 3, ""},
        {3, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cellTooltip(rows[c.row], c.column), c.tip) << c.row << "," << c.column;
    }
}

}  // namespace
}  // namespace vardex
