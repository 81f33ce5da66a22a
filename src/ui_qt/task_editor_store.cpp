// Reading the rows back into a task: validation, storing with saving, closing.
#include <QComboBox>

#include "core/text.h"
#include "monitor/process_actions.h"
#include "platform/paths.h"
#include "ui_qt/message_boxes.h"
#include "ui_qt/process_combo_box.h"
#include "ui_qt/task_editor.h"

namespace vardex {

namespace {

bool startsProgram(ActionKind kind) {
    return kind == ActionKind::Start || kind == ActionKind::LowPrivilegeStart;
}

std::string trimmedText(const QComboBox& box) {
    return trimBlanks(box.currentText().toStdString());
}

}  // namespace

TargetText splitTargetText(std::string_view text) {
    return {std::string(folderWithSeparatorOf(text)), std::string(fileNameOf(text))};
}

std::string actionDisplayText(const Action& action) {
    if (startsProgram(action.kind) && !action.targetPath.empty()) {
        return targetFullPath(action);
    }
    return action.targetName;
}

void TaskEditor::storeEditedTask() {
    Task task;
    task.id = m_editedTaskId;
    // Storing from the editor also switches a disabled task back on.
    task.enabled = true;

    // Every condition is checked before any action; the first failing row decides the message.
    for (std::size_t i = 0; i < m_rows.conditionCount(); ++i) {
        Condition condition;
        condition.join = static_cast<ConditionJoin>(m_rows.conditionJoinBoxes[i]->currentIndex());
        condition.presence =
            static_cast<ProcessPresence>(m_rows.conditionPresenceBoxes[i]->currentIndex());
        condition.processName = trimmedText(*m_rows.conditionProcessBoxes[i]);
        if (condition.processName.empty()) {
            m_services.messages.info(QStringLiteral("条件进程不能为空！"));
            return;
        }
        task.conditions.push_back(std::move(condition));
    }

    for (std::size_t i = 0; i < m_rows.actionCount(); ++i) {
        Action action;
        action.kind = static_cast<ActionKind>(m_rows.actionKindBoxes[i]->currentIndex());
        const std::string text = trimmedText(*m_rows.actionProcessBoxes[i]);
        if (text.empty()) {
            m_services.messages.info(QStringLiteral("目标进程不能为空！"));
            return;
        }
        if (lastPathSeparator(text) == std::string::npos) {
            // Ending goes by name alone; starting needs the program's full path.
            if (startsProgram(action.kind)) {
                m_services.messages.info(QStringLiteral("启动进程需要提供完整路径！"));
                return;
            }
            action.targetName = text;
        } else {
            TargetText split = splitTargetText(text);
            action.targetPath = std::move(split.targetPath);
            action.targetName = std::move(split.targetName);
        }
        task.actions.push_back(std::move(action));
    }

    m_services.table.storeTask(task, true);
    if (m_services.refreshTaskList) {
        m_services.refreshTaskList();
    }
    accept();
}

}  // namespace vardex
