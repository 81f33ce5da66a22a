#pragma once

#include <cstdint>

#include "ui_qt/task_editor.h"

namespace vardex {

// Opens the task editor for the main window's "添加任务" and "编辑". The mode of every opening
// comes from its caller alone, never from an earlier opening.
class TaskEditorOpener {
public:
    explicit TaskEditorOpener(TaskEditorServices services) : m_services(std::move(services)) {}

    // 0 opens an empty editor for a new task; k >= 1 the task at position k. Modal for the whole
    // program, without an owner; returns when the editor has closed.
    void openTaskEditor(std::int32_t taskId);

    // The mode of the last opening; it outlives the editor.
    std::int32_t editedTaskId() const { return m_editedTaskId; }

private:
    TaskEditorServices m_services;
    std::int32_t m_editedTaskId = 0;
};

}  // namespace vardex
