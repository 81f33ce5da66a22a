#include "ui_qt/task_editor_opener.h"

namespace vardex {

void TaskEditorOpener::openTaskEditor(std::int32_t taskId) {
    m_editedTaskId = taskId;
    TaskEditor editor(m_services, m_editedTaskId);
    editor.exec();
}

}  // namespace vardex
