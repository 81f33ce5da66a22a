#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <vector>

#include "app/editor_row.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace vardex {

class ProcessComboBox;
class TaskEditorModel;

// The widgets of one editor row, condition or action, in the form's order of that row.
struct RowWidgets {
    std::array<QWidget*, 5> controls{};
    QComboBox* choice = nullptr;
    QComboBox* presence = nullptr;  // condition rows only
    ProcessComboBox* process = nullptr;
    QPushButton* button = nullptr;
};

// The task editor over its model: row 1 of each kind is the form's own, every further row a copy
// made at run time; what the user types, picks and clicks goes to the model, and the widgets follow
// what the model answers. Closing by the close box stores nothing.
class TaskEditor final : public QDialog {
    Q_OBJECT
public:
    explicit TaskEditor(TaskEditorModel& model);
    ~TaskEditor() override;

    const TaskEditorModel& model() const { return m_model; }
    const std::vector<RowWidgets>& rows(RowKind kind) const {
        return m_rows[static_cast<std::size_t>(kind)];
    }

    // Every close, whatever caused it (the close box, Escape, a stored task), tears the rows
    // down.
    void done(int result) override;

private:
    // A row of widgets showing the model's row of that number, appended to the view's rows.
    void appendRow(RowKind kind);
    void removeRow(RowKind kind, std::int32_t row);
    void clickRowButton(RowKind kind, const QPushButton& button);
    void fillProcessList(ProcessComboBox& box);
    void pickProcess(ProcessComboBox& box, int index);
    void storeEditedTask();
    // Places, shows, tags and captions every row, moves the closing line and the OK button, resizes
    // the window, and orders the keyboard's way through the sentence.
    void applyLayout();
    void tearDownRows();

    std::vector<RowWidgets>& rowsOf(RowKind kind) { return m_rows[static_cast<std::size_t>(kind)]; }

    TaskEditorModel& m_model;
    std::array<std::vector<RowWidgets>, 2> m_rows;
    QLabel* m_closingLabel = nullptr;
    QPushButton* m_okButton = nullptr;
};

}  // namespace vardex
