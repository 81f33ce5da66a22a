#include "ui_qt/history_window.h"

#include <QHeaderView>
#include <QTableView>
#include <algorithm>

#include "app/forms.h"
#include "ui_qt/form_widgets.h"

namespace vardex {

namespace {

constexpr int kColumnCount = static_cast<int>(forms::kHistoryColumnCount);

QVariant alignmentOf(int column) {
    const forms::Alignment alignment =
        forms::kHistoryColumns[static_cast<std::size_t>(column)].alignment;
    const Qt::Alignment horizontal =
        alignment == forms::Alignment::Center ? Qt::AlignHCenter : Qt::AlignLeft;
    return QVariant::fromValue(horizontal | Qt::AlignVCenter);
}

}  // namespace

HistoryListModel::HistoryListModel(const History& history, QObject* parent)
    : QAbstractTableModel(parent), m_history(history) {}

void HistoryListModel::catchUp() {
    const std::uint64_t added = m_history.addedCount() - m_seen;
    m_seen = m_history.addedCount();
    const std::size_t size = m_history.size();
    const std::size_t fresh = static_cast<std::size_t>(std::min<std::uint64_t>(added, size));
    if (fresh == 0) {
        return;
    }
    if (fresh == size) {
        // Nothing shown so far is still in the history.
        beginResetModel();
        m_rows.clear();
        for (std::size_t i = 0; i < size; ++i) {
            m_rows.push_back(historyRow(m_history.newest(i)));
        }
        endResetModel();
        return;
    }
    std::vector<HistoryRow> rows;
    for (std::size_t i = 0; i < fresh; ++i) {
        rows.push_back(historyRow(m_history.newest(i)));
    }
    beginInsertRows({}, 0, static_cast<int>(fresh) - 1);
    m_rows.insert(m_rows.begin(), std::make_move_iterator(rows.begin()),
                  std::make_move_iterator(rows.end()));
    endInsertRows();
    if (m_rows.size() > size) {
        beginRemoveRows({}, static_cast<int>(size), static_cast<int>(m_rows.size()) - 1);
        m_rows.resize(size);
        endRemoveRows();
    }
}

int HistoryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int HistoryListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumnCount) {
        return {};
    }
    const std::string& cell = m_rows[static_cast<std::size_t>(index.row())]
                                  .cells[static_cast<std::size_t>(index.column())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            // The tooltip shows what a narrow column cuts.
            return qs(cell);
        case Qt::TextAlignmentRole:
            return alignmentOf(index.column());
        default:
            return {};
    }
}

QVariant HistoryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return qs(forms::kHistoryColumns[static_cast<std::size_t>(section)].title);
        case Qt::TextAlignmentRole:
            return alignmentOf(section);
        default:
            return {};
    }
}

Qt::ItemFlags HistoryListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

HistoryWindow::HistoryWindow(const History& history)
    : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMinimizeButtonHint) {
    placeForm(*this, forms::kHistoryWindow);
    m_model = new HistoryListModel(history, this);
    m_list = static_cast<QTableView*>(makeControl(forms::kHistoryList, this));
    m_list->setModel(m_model);
    setUpReportList(*m_list, forms::kHistoryColumns);
    m_list->horizontalHeader()->setStretchLastSection(true);
}

void HistoryWindow::refresh() {
    if (!isVisible() || m_refreshPending.exchange(true)) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_refreshPending = false;
            m_model->catchUp();
        },
        Qt::QueuedConnection);
}

void HistoryWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_model->catchUp();
}

}  // namespace vardex
