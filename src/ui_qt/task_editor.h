#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/task.h"
#include "ui_qt/task_editor_rows.h"

class QLabel;
class QPushButton;

namespace vardex {

class MessageBoxes;
class ProcessLookup;
class ProcessPlatform;

// What the task editor works on. `main` owns all of it; tests pass fakes.
struct TaskEditorServices {
    TaskTable& table;
    // Its `lastSnapshot` fills the process drop-downs; the monitoring cycle shares it.
    ProcessLookup& lookup;
    // Knows the program file of a running process.
    ProcessPlatform& platform;
    MessageBoxes& messages;
    // Asks the main window to show the table again.
    std::function<void()> refreshTaskList;
};

// A program text split at its last path separator: the folder with the separator, and the rest.
// Both "/" and "\\" separate: a Linux path has only slashes, and tasks written with Windows paths
// keep working.
struct TargetText {
    std::string targetPath;
    std::string targetName;
};
TargetText splitTargetText(std::string_view text);

// What an action's program box shows: the full path for the kinds that start a program by path,
// otherwise the name alone (an End action ends by name, whatever folder it carries).
std::string actionDisplayText(const Action& action);

// The full path of the program file of a running process; empty when it cannot be found.
std::string resolveImagePath(ProcessPlatform& platform, std::int32_t processId);

// "任务配置": composes one task as a sentence of condition rows and action rows. Row 1 of each
// kind comes from the form; the others are made at run time as copies of it. Closing by the close
// box stores nothing; "确定" validates, stores and saves, and closes.
class TaskEditor final : public QDialog {
    Q_OBJECT
public:
    static constexpr std::size_t kMaxRows = 10;

    // `editedTaskId` is 0 for a new task, otherwise the position of the task to change.
    TaskEditor(TaskEditorServices services, std::int32_t editedTaskId);
    ~TaskEditor() override;

    std::int32_t editedTaskId() const { return m_editedTaskId; }
    const EditorRows& rows() const { return m_rows; }

    // Append one row of copies; they neither lay out nor set values.
    void addConditionRow();
    void addActionRow();
    // Destroy row k (k >= 2) and close the gap; other row numbers are ignored.
    void removeConditionRow(std::int32_t k);
    void removeActionRow(std::int32_t k);
    // Places, shows, tags and captions every row, moves the closing line and "确定", and resizes
    // the window to fit.
    void layoutRows();

    // Handler of "确定": checks every row, stores the task with saving, asks for a list refresh
    // and closes. A failing row stops it with a message and leaves everything as it was.
    void storeEditedTask();

    // Every close, whatever caused it, tears the rows down.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildForm();
    void routeConditionRow(const ConditionRowControls& row);
    void routeActionRow(const ActionRowControls& row);
    void fillFromTask(const Task& task);
    void clickConditionButton(const QPushButton& button);
    void clickActionButton(const QPushButton& button);
    void tearDownRows();

    // Drop-downs of running processes.
    void fillProcessDropDown(const ProcessComboBox& sender,
                             const std::vector<ProcessComboBox*>& boxes);
    void pickActionProcess(const ProcessComboBox& sender);

    TaskEditorServices m_services;
    const std::int32_t m_editedTaskId;
    EditorRows m_rows;
    QLabel* m_conditionHeadLabel = nullptr;
    QLabel* m_closingLabel = nullptr;
    QPushButton* m_okButton = nullptr;
};

}  // namespace vardex
