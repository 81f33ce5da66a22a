#include <gtest/gtest.h>

#include <QStringList>

#include "core/task.h"
#include "ui_qt/task_list_model.h"

namespace vardex {
namespace {

Condition condition(ConditionJoin join, const char* name, ProcessPresence presence,
                    const char* status = "") {
    return Condition{join, name, presence, status};
}

Action action(ActionKind kind, const char* folder, const char* name, const char* status = "") {
    return Action{name, folder, kind, status};
}

QStringList cells(const TaskListRow& row) {
    return QStringList(row.cells.begin(), row.cells.end());
}

TEST(TaskRows, TaskWithTwoConditionsAndAStartGivesThreeRows) {
    TaskTable table;
    Task task;
    task.enabled = true;
    task.statusText = "never shown";
    task.conditions = {
        condition(ConditionJoin::Or, "a.exe", ProcessPresence::Exists, "√ 条件满足！"),
        condition(ConditionJoin::And, "b.exe", ProcessPresence::NotExists, "s2")};
    task.actions = {action(ActionKind::Start, "/opt/tools", "c.exe", "s3")};
    table.append(task);

    const auto rows = buildTaskRows(table);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(cells(rows[0]), QStringList({"1", "启用", "当", "a.exe", "存在", "√ 条件满足！"}));
    EXPECT_EQ(cells(rows[1]), QStringList({"", "", "且", "b.exe", "不存在", "s2"}));
    EXPECT_EQ(cells(rows[2]), QStringList({"", "", "启动", "/opt/tools/c.exe", "-", "s3"}));
    for (const TaskListRow& row : rows) {
        EXPECT_EQ(row.itemValue, 1);
    }
}

TEST(TaskRows, TaskWithoutConditionsShowsItsOwnStatus) {
    TaskTable table;
    Task task;
    task.enabled = false;
    task.statusText = "任务状态";
    task.actions = {action(ActionKind::End, "", "x.exe", "其他：条件不满足，跳过执行")};
    table.append(task);

    const auto rows = buildTaskRows(table);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(cells(rows[0]), QStringList({"1", "不启用", "", "", "", "任务状态"}));
    EXPECT_EQ(cells(rows[1]),
              QStringList({"", "", "结束", "x.exe", "-", "其他：条件不满足，跳过执行"}));
}

TEST(TaskRows, TaskWithoutConditionsAndActionsIsOneRow) {
    TaskTable table;
    table.append(Task{});
    const auto rows = buildTaskRows(table);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(cells(rows[0]), QStringList({"1", "不启用", "", "", "", ""}));
}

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
        // A kind the program does not know reads as End.
        {static_cast<ActionKind>(7), "/opt/tools", "c.exe", "结束", "c.exe"},
    };
    for (const Case& c : cases) {
        TaskTable table;
        Task task;
        task.actions = {action(c.kind, c.folder, c.name)};
        table.append(task);
        const auto rows = buildTaskRows(table);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1].cells[2], QString::fromUtf8(c.judgement)) << c.folder << c.name;
        EXPECT_EQ(rows[1].cells[3], QString::fromUtf8(c.program)) << c.folder << c.name;
    }
}

TEST(TaskRows, ConditionJoinsAfterTheFirst) {
    TaskTable table;
    Task task;
    // The first condition's join is never shown: it reads "当" whatever it holds.
    task.conditions = {condition(ConditionJoin::And, "a", ProcessPresence::NotExists),
                       condition(ConditionJoin::Or, "b", ProcessPresence::Exists),
                       condition(ConditionJoin::And, "c", ProcessPresence::Exists)};
    table.append(task);
    const auto rows = buildTaskRows(table);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].cells[2], "当");
    EXPECT_EQ(rows[0].cells[4], "不存在");
    EXPECT_EQ(rows[1].cells[2], "或");
    EXPECT_EQ(rows[2].cells[2], "且");
}

TEST(TaskRows, EveryRowCarriesItsTasksPosition) {
    TaskTable table;
    for (int i = 0; i < 3; ++i) {
        Task task;
        task.conditions.assign(static_cast<std::size_t>(i + 1),
                               condition(ConditionJoin::Or, "p", ProcessPresence::Exists));
        task.actions.assign(2, action(ActionKind::End, "", "q"));
        table.append(task);
    }
    const auto rows = buildTaskRows(table);
    // Task i shows i conditions (the first on its task row) and two actions.
    const std::vector<std::int32_t> expected = {1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3};
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r].itemValue, expected[r]) << "row " << r;
    }
    EXPECT_EQ(rows[3].cells[0], "2");
    EXPECT_EQ(rows[7].cells[0], "3");
}

TEST(TaskListModelTest, ServesTextsAlignmentAndPosition) {
    TaskListModel model;
    TaskTable table;
    Task task;
    task.enabled = true;
    task.conditions = {condition(ConditionJoin::Or, "a.exe", ProcessPresence::Exists, "ok")};
    table.append(task);
    model.setRows(buildTaskRows(table));

    ASSERT_EQ(model.rowCount(), 1);
    ASSERT_EQ(model.columnCount(), 6);
    const QStringList titles = {"ID", "启用", "判断/动作", "进程", "条件", "状态"};
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignHCenter,
                                        Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignLeft};
    for (int column = 0; column < 6; ++column) {
        EXPECT_EQ(model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
                  titles[column]);
        const auto alignment =
            model.data(model.index(0, column), Qt::TextAlignmentRole).value<Qt::Alignment>();
        EXPECT_EQ(alignment & Qt::AlignHorizontal_Mask, alignments[column]) << column;
        EXPECT_EQ(model.data(model.index(0, column), TaskListModel::kItemValueRole).toInt(), 1);
        EXPECT_FALSE(model.flags(model.index(0, column)) & Qt::ItemIsEditable);
    }
    EXPECT_EQ(model.data(model.index(0, 3), Qt::DisplayRole).toString(), "a.exe");
}

}  // namespace
}  // namespace vardex
