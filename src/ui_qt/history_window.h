#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <atomic>
#include <cstdint>
#include <vector>

#include "app/history.h"

class QTableView;

namespace vardex {

// The history's rows, newest first. It follows the history by the entries added since it last
// looked: new rows go in at the top and rows that made room go at the bottom, so a selection and
// the scroll position survive new entries.
class HistoryListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit HistoryListModel(const History& history, QObject* parent = nullptr);

    // Shows what the history holds now.
    void catchUp();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const History& m_history;
    std::vector<HistoryRow> m_rows;
    std::uint64_t m_seen = 0;
};

// The history window: not modal, with its own place on the desktop, so that it stays open
// beside a hidden main window. Escape and the close box close it.
class HistoryWindow final : public QDialog {
    Q_OBJECT
public:
    explicit HistoryWindow(const History& history);

    // The history has new entries: shown once the current event is over, if the window is open.
    void refresh();
    QTableView* list() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    HistoryListModel* m_model = nullptr;
    QTableView* m_list = nullptr;
    std::atomic<bool> m_refreshPending{false};
};

}  // namespace vardex
