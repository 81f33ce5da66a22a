#include "ui_qt/task_list_model.h"

#include <QBrush>
#include <QGuiApplication>
#include <QPalette>

#include "app/forms.h"
#include "ui_qt/form_widgets.h"

namespace vardex {

namespace {

constexpr int kColumnCount = static_cast<int>(forms::kTaskListColumnCount);

QVariant alignmentOf(int column) {
    const forms::Alignment alignment =
        forms::kTaskListColumns[static_cast<std::size_t>(column)].alignment;
    const Qt::Alignment horizontal =
        alignment == forms::Alignment::Center ? Qt::AlignHCenter : Qt::AlignLeft;
    return QVariant::fromValue(horizontal | Qt::AlignVCenter);
}

}  // namespace

void TaskListModel::setRows(std::vector<TaskListRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int TaskListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TaskListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TaskListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumnCount) {
        return {};
    }
    const TaskListRow& row = m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return qs(row.cells[static_cast<std::size_t>(index.column())]);
        case Qt::ToolTipRole: {
            const std::string tip = cellTooltip(row, static_cast<std::size_t>(index.column()));
            return tip.empty() ? QVariant() : QVariant(qs(tip));
        }
        case Qt::ForegroundRole:
            // A disabled task's rows are drawn in the colour of disabled text.
            if (row.taskEnabled) {
                return {};
            }
            return QBrush(QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text));
        case Qt::TextAlignmentRole:
            return alignmentOf(index.column());
        case kItemValueRole:
            return row.itemValue;
        default:
            return {};
    }
}

QVariant TaskListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return qs(forms::kTaskListColumns[static_cast<std::size_t>(section)].title);
        case Qt::TextAlignmentRole:
            return alignmentOf(section);
        default:
            return {};
    }
}

Qt::ItemFlags TaskListModel::flags(const QModelIndex& index) const {
    // Selectable but never editable in place.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace vardex
