#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/editor_row.h"
#include "app/process_picker.h"
#include "app/task_editor_layout.h"
#include "app/task_editor_store.h"
#include "core/task.h"

namespace vardex {

class UserMessages;

// What the task editor works on. The application owns all of it; tests pass fakes.
struct TaskEditorServices {
    TaskTable& table;
    // Its `lastSnapshot` fills the process drop-downs; the monitoring cycle shares it.
    ProcessLookup& lookup;
    // Knows the program file of a running process.
    ProcessPlatform& platform;
    UserMessages& messages;
    // Asks the main window to show the table again.
    std::function<void()> refreshTaskList;
};

// What a click of a row's button changed, for the view to follow.
struct RowChange {
    enum class Type { None, Added, Removed };
    Type type = Type::None;
    std::int32_t row = 0;  // the row added or removed, from 1

    friend bool operator==(const RowChange&, const RowChange&) = default;
};

// Why "确定" did not store, if it did not.
struct StoreResult {
    std::optional<StoreFailure> failure;
    bool stored() const { return !failure.has_value(); }
};

// "任务配置" without its controls: the rows of one task being composed, adding and removing rows,
// the layout, the process drop-downs and storing. A view shows the rows, tells the model what the
// user typed, picked and clicked, and follows what the model answers. Row numbers count from 1;
// a number that names no row is ignored.
class TaskEditorModel {
public:
    static constexpr std::size_t kMaxRows = 10;

    // 0 composes a new task: one empty row of each kind. k >= 1 changes the task at position k:
    // a row for every condition and every action, without the limit of ten (a task without
    // conditions or actions keeps that kind's empty row 1). A position that names no task, as
    // when the task was removed meanwhile, gives the editor of a new task that stores nothing.
    TaskEditorModel(TaskEditorServices services, std::int32_t editedTaskId);

    std::int32_t editedTaskId() const { return m_editedTaskId; }
    const std::vector<EditorRow>& rows(RowKind kind) const {
        return m_rows[static_cast<std::size_t>(kind)];
    }
    std::size_t rowCount(RowKind kind) const { return rows(kind).size(); }

    void setChoice(RowKind kind, std::int32_t row, std::int32_t index);
    void setPresence(std::int32_t row, std::int32_t index);
    void setText(RowKind kind, std::int32_t row, std::string text);

    // The button of a row: row 1's adds a row, as the form designs it, unless there are ten
    // already (then the user is told and nothing changes); every other row's removes its own row,
    // and the rows after it move up one place.
    RowChange clickRowButton(RowKind kind, std::int32_t row);

    EditorLayout layout() const {
        return layoutEditorRows(rowCount(RowKind::Condition), rowCount(RowKind::Action));
    }

    // A process box's list is about to open.
    const ProcessSnapshot& openProcessList() { return m_picker.listProcesses(); }
    // The user picked the process in action row `row`'s list: the text the box shows now (which
    // the row also takes), or nullopt when it keeps the picked name.
    std::optional<std::string> pickActionProcess(std::int32_t row, std::int32_t processId);

    // "确定": reads the rows into a task, stores it with saving and asks for a list refresh; the
    // editor then closes. The first failing row stops it with its message, and everything stays
    // as the user left it.
    StoreResult store();
    // The position of the task the last "确定" stored; 0 while none was stored (also when the
    // edited task had gone from the table, which then stores nothing).
    std::int32_t storedTaskId() const { return m_storedTaskId; }

private:
    EditorRow* rowAt(RowKind kind, std::int32_t row);
    std::vector<EditorRow>& rowsOf(RowKind kind) { return m_rows[static_cast<std::size_t>(kind)]; }
    void fillFromTask(const Task& task);

    TaskEditorServices m_services;
    const std::int32_t m_editedTaskId;
    std::array<std::vector<EditorRow>, 2> m_rows;
    ProcessPicker m_picker;
    std::int32_t m_storedTaskId = 0;
};

}  // namespace vardex
