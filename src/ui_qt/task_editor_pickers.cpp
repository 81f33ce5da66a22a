// The process drop-downs: filled with the running processes when their list opens; a pick in a
// row that starts a program puts that program's full path into the box.
#include <QComboBox>

#include "core/text.h"
#include "monitor/process_lookup.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "ui_qt/message_boxes.h"
#include "ui_qt/process_combo_box.h"
#include "ui_qt/task_editor.h"

namespace vardex {

std::string resolveImagePath(ProcessPlatform& platform, std::int32_t processId) {
    if (processId <= 0) {
        return {};
    }
    return platform.imagePath(processId);
}

void TaskEditor::fillProcessDropDown(const ProcessComboBox& sender,
                                     const std::vector<ProcessComboBox*>& boxes) {
    const std::int32_t row = rowTagOf(sender);
    if (row <= 0 || static_cast<std::size_t>(row) > boxes.size()) {
        return;
    }
    // The cycle compares with this same snapshot: a change the list takes up here is no change
    // for the next cycle.
    m_services.lookup.takeSnapshot();

    ProcessComboBox* box = boxes[static_cast<std::size_t>(row - 1)];
    // Filling the list never changes what the box says; emptying or filling a combo box would.
    const QString text = box->currentText();
    box->clear();
    for (const SnapshotEntry& entry : m_services.lookup.lastSnapshot()) {
        box->addItem(QString::fromStdString(entry.exeName), entry.processId);
    }
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

void TaskEditor::pickActionProcess(const ProcessComboBox& sender) {
    const std::int32_t row = rowTagOf(sender);
    if (row <= 0 || static_cast<std::size_t>(row) > m_rows.actionCount()) {
        return;
    }
    const auto index = static_cast<std::size_t>(row - 1);
    const auto kind = static_cast<ActionKind>(m_rows.actionKindBoxes[index]->currentIndex());
    if (kind != ActionKind::Start && kind != ActionKind::LowPrivilegeStart) {
        return;
    }
    ProcessComboBox* box = m_rows.actionProcessBoxes[index];
    const std::int32_t processId = box->currentData().toInt();
    const std::string path = trimBlanks(resolveImagePath(m_services.platform, processId));
    if (path.empty() || lastPathSeparator(path) == std::string::npos) {
        m_services.messages.info(QStringLiteral(
            "注意：由于权限问题，路径获取失败！启动进程时需要完整路径，请手动补全！"));
        return;
    }
    // The box has already taken the picked name when this runs, so the path stays.
    box->setEditText(QString::fromStdString(path));
}

}  // namespace vardex
