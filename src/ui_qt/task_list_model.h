#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "core/task.h"

namespace vardex {

struct TaskListColumn {
    const char* title;
    int width;
    Qt::Alignment alignment;
};

inline constexpr int kTaskListColumnCount = 6;
inline constexpr std::array<TaskListColumn, kTaskListColumnCount> kTaskListColumns = {{
    {"ID", 30, Qt::AlignLeft},
    {"启用", 50, Qt::AlignHCenter},
    {"判断/动作", 80, Qt::AlignHCenter},
    {"进程", 200, Qt::AlignLeft},
    {"条件", 50, Qt::AlignHCenter},
    {"状态", 240, Qt::AlignLeft},
}};

// One row of the task list: its six texts and the position of the task it belongs to.
struct TaskListRow {
    std::array<QString, kTaskListColumnCount> cells;
    std::int32_t itemValue = 0;

    friend bool operator==(const TaskListRow&, const TaskListRow&) = default;
};

// A task becomes its task row (which also shows the first condition), one row for each further
// condition and one row for each action; every row carries the task's position.
std::vector<TaskListRow> buildTaskRows(const TaskTable& table);

// What an action row shows in "进程": the full program path for the kinds that start a program,
// the name alone for every other kind.
QString actionProgramText(const Action& action);

class TaskListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kItemValueRole = Qt::UserRole;

    using QAbstractTableModel::QAbstractTableModel;

    void setRows(std::vector<TaskListRow> rows);
    const std::vector<TaskListRow>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<TaskListRow> m_rows;
};

}  // namespace vardex
