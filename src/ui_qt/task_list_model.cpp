#include "ui_qt/task_list_model.h"

#include "core/text.h"
#include "monitor/process_actions.h"

namespace vardex {

namespace {

enum Column { kId, kEnabled, kJudgement, kProcess, kCondition, kStatus };

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QString presenceText(ProcessPresence presence) {
    return presence == ProcessPresence::Exists ? QStringLiteral("存在") : QStringLiteral("不存在");
}

QString actionKindText(ActionKind kind) {
    switch (kind) {
        case ActionKind::Start:
            return QStringLiteral("启动");
        case ActionKind::LowPrivilegeStart:
            return QStringLiteral("低权限启动");
        default:
            return QStringLiteral("结束");
    }
}

}  // namespace

QString actionProgramText(const Action& action) {
    const bool starts =
        action.kind == ActionKind::Start || action.kind == ActionKind::LowPrivilegeStart;
    return starts ? qs(targetFullPath(action)) : qs(action.targetName);
}

std::vector<TaskListRow> buildTaskRows(const TaskTable& table) {
    std::vector<TaskListRow> rows;
    const std::int32_t count = table.count();
    for (std::int32_t position = 1; position <= count; ++position) {
        const Task& task = table.at(position);
        TaskListRow taskRow;
        taskRow.itemValue = position;
        taskRow.cells[kId] = qs(intToText(task.id));
        taskRow.cells[kEnabled] = task.enabled ? QStringLiteral("启用") : QStringLiteral("不启用");
        taskRow.cells[kStatus] = qs(task.statusText);
        rows.push_back(taskRow);

        for (std::size_t j = 0; j < task.conditions.size(); ++j) {
            const Condition& condition = task.conditions[j];
            if (j > 0) {
                rows.push_back(TaskListRow{{}, position});
            }
            TaskListRow& row = rows.back();
            if (j == 0) {
                row.cells[kJudgement] = QStringLiteral("当");
            } else {
                row.cells[kJudgement] = condition.join == ConditionJoin::And ? QStringLiteral("且")
                                                                             : QStringLiteral("或");
            }
            row.cells[kProcess] = qs(condition.processName);
            row.cells[kCondition] = presenceText(condition.presence);
            row.cells[kStatus] = qs(condition.statusText);
        }

        for (const Action& action : task.actions) {
            TaskListRow row{{}, position};
            row.cells[kJudgement] = actionKindText(action.kind);
            row.cells[kProcess] = actionProgramText(action);
            row.cells[kCondition] = QStringLiteral("-");
            row.cells[kStatus] = qs(action.statusText);
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

void TaskListModel::setRows(std::vector<TaskListRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int TaskListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TaskListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kTaskListColumnCount;
}

QVariant TaskListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kTaskListColumnCount) {
        return {};
    }
    const TaskListRow& row = m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return row.cells[static_cast<std::size_t>(index.column())];
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(
                kTaskListColumns[static_cast<std::size_t>(index.column())].alignment |
                Qt::AlignVCenter);
        case kItemValueRole:
            return row.itemValue;
        default:
            return {};
    }
}

QVariant TaskListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kTaskListColumnCount) {
        return {};
    }
    const TaskListColumn& column = kTaskListColumns[static_cast<std::size_t>(section)];
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromUtf8(column.title);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(column.alignment | Qt::AlignVCenter);
        default:
            return {};
    }
}

Qt::ItemFlags TaskListModel::flags(const QModelIndex& index) const {
    // Selectable but never editable in place.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace vardex
