#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "app/task_rows.h"

namespace vardex {

// The task list's rows as the application builds them, served to the view.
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
