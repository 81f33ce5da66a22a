#include "ui_qt/task_editor.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "ui_qt/form_font.h"
#include "ui_qt/message_boxes.h"
#include "ui_qt/process_combo_box.h"

namespace vardex {

namespace {

QLabel* makeFormLabel(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(geometry);
    return label;
}

// A copy belongs right behind the control it copies, as the form's own controls are stacked.
void stackAfter(QWidget* copy, QWidget* original) {
    copy->stackUnder(original);
}

}  // namespace

TaskEditor::TaskEditor(TaskEditorServices services, std::int32_t editedTaskId)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      m_services(std::move(services)),
      m_editedTaskId(editedTaskId) {
    buildForm();

    m_rows.appendCondition(makeConditionRow(this, RowOrigin::Form));
    routeConditionRow(m_rows.condition(0));
    m_rows.appendAction(makeActionRow(this, RowOrigin::Form));
    routeActionRow(m_rows.action(0));

    // The opener guarantees a valid position; a task that vanished meanwhile leaves the editor
    // empty rather than reading past the table.
    if (m_editedTaskId > 0 && m_editedTaskId <= m_services.table.count()) {
        fillFromTask(Task(m_services.table.at(m_editedTaskId)));
    }
    layoutRows();
}

TaskEditor::~TaskEditor() = default;

void TaskEditor::buildForm() {
    setObjectName(QStringLiteral("任务配置"));
    setWindowTitle(QStringLiteral("任务配置"));
    setModal(true);
    useFormFont(*this);
    // Every control sits at a fixed place; only the row layout changes the height.
    setGeometry(50, 50, 676, 184);
    setFixedSize(676, 184);

    makeFormLabel(this, "标签当", QStringLiteral("当"), {8, 18, 40, 16});
    // Shown in row 1 in place of the hidden join box; never copied.
    m_conditionHeadLabel =
        makeFormLabel(this, "条件1标签头", QStringLiteral("进程："), {8, 42, 32, 16});
    m_closingLabel =
        makeFormLabel(this, "标签最后一行", QStringLiteral("的操作。"), {8, 90, 48, 16});
    m_okButton = new QPushButton(QStringLiteral("确定"), this);
    m_okButton->setObjectName(QStringLiteral("按钮确定"));
    m_okButton->setGeometry(259, 112, 152, 32);
    // Enter while typing a name must not store a half-written task.
    m_okButton->setAutoDefault(false);
    connect(m_okButton, &QPushButton::clicked, this, &TaskEditor::storeEditedTask);
}

void TaskEditor::routeConditionRow(const ConditionRowControls& row) {
    connect(row.button, &QPushButton::clicked, this,
            [this, button = row.button] { clickConditionButton(*button); });
    connect(row.process, &ProcessComboBox::listAboutToOpen, this,
            [this, box = row.process] { fillProcessDropDown(*box, m_rows.conditionProcessBoxes); });
}

void TaskEditor::routeActionRow(const ActionRowControls& row) {
    connect(row.button, &QPushButton::clicked, this,
            [this, button = row.button] { clickActionButton(*button); });
    connect(row.process, &ProcessComboBox::listAboutToOpen, this,
            [this, box = row.process] { fillProcessDropDown(*box, m_rows.actionProcessBoxes); });
    connect(row.process, &QComboBox::activated, this,
            [this, box = row.process] { pickActionProcess(*box); });
}

void TaskEditor::addConditionRow() {
    const ConditionRowControls original = m_rows.condition(0);
    const ConditionRowControls copy = makeConditionRow(this, RowOrigin::Copy);
    stackAfter(copy.join, original.join);
    stackAfter(copy.process, original.process);
    stackAfter(copy.presence, original.presence);
    stackAfter(copy.tail, original.tail);
    stackAfter(copy.button, original.button);
    m_rows.appendCondition(copy);
    routeConditionRow(copy);
}

void TaskEditor::addActionRow() {
    const ActionRowControls original = m_rows.action(0);
    const ActionRowControls copy = makeActionRow(this, RowOrigin::Copy);
    stackAfter(copy.head, original.head);
    stackAfter(copy.kind, original.kind);
    stackAfter(copy.process, original.process);
    stackAfter(copy.tail, original.tail);
    stackAfter(copy.button, original.button);
    m_rows.appendAction(copy);
    routeActionRow(copy);
}

void TaskEditor::removeConditionRow(std::int32_t k) {
    if (k < 2 || static_cast<std::size_t>(k) > m_rows.conditionCount()) {
        return;
    }
    destroyRow(m_rows.takeCondition(static_cast<std::size_t>(k - 1)));
}

void TaskEditor::removeActionRow(std::int32_t k) {
    if (k < 2 || static_cast<std::size_t>(k) > m_rows.actionCount()) {
        return;
    }
    destroyRow(m_rows.takeAction(static_cast<std::size_t>(k - 1)));
}

void TaskEditor::layoutRows() {
    // Row 1 lies at the head label's top - 2; every row 24 pixels below the one before.
    const int h = m_rows.conditionProcessBoxes.at(0)->height();
    int y = m_conditionHeadLabel->y() - 2 - h - 4;
    for (std::size_t index = 0; index < m_rows.conditionCount(); ++index) {
        const auto i = static_cast<std::int32_t>(index + 1);
        const ConditionRowControls row = m_rows.condition(index);
        y = y + h + 4;
        row.join->move(row.join->x(), y);
        row.process->move(row.process->x(), y);
        row.presence->move(row.presence->x(), y);
        row.tail->move(row.tail->x(), y + 2);
        row.button->move(row.button->x(), y - 2);
        for (QWidget* control : controlsOf(row)) {
            control->setVisible(true);
            setRowTag(*control, i);
        }
        if (i == 1) {
            row.join->setVisible(false);
        } else {
            row.button->setText(QStringLiteral("移除条件"));
        }
    }

    const int kindHeight = m_rows.actionKindBoxes.at(0)->height();
    for (std::size_t index = 0; index < m_rows.actionCount(); ++index) {
        const auto j = static_cast<std::int32_t>(index + 1);
        const ActionRowControls row = m_rows.action(index);
        y = y + kindHeight + 4;
        row.head->move(row.head->x(), y + 2);
        row.tail->move(row.tail->x(), y + 2);
        row.kind->move(row.kind->x(), y);
        row.process->move(row.process->x(), y);
        row.button->move(row.button->x(), y - 2);
        for (QWidget* control : controlsOf(row)) {
            control->setVisible(true);
            setRowTag(*control, j);
        }
        if (j > 1) {
            row.button->setText(QStringLiteral("移除动作"));
        }
    }

    const int oldOkTop = m_okButton->y();
    const int headHeight = m_rows.actionHeadLabels.at(0)->height();
    m_closingLabel->move(m_closingLabel->x(), y + headHeight + 8);
    m_okButton->move(m_okButton->x(), m_closingLabel->y() + m_closingLabel->height() + 4);
    setFixedHeight(height() + m_okButton->y() - oldOkTop);

    // Keyboard order follows the sentence, whatever order the rows were made in.
    QWidget* previous = nullptr;
    const auto chain = [&previous](QWidget* next) {
        if (previous != nullptr) {
            setTabOrder(previous, next);
        }
        previous = next;
    };
    for (std::size_t index = 0; index < m_rows.conditionCount(); ++index) {
        const ConditionRowControls row = m_rows.condition(index);
        chain(row.join);
        chain(row.process);
        chain(row.presence);
        chain(row.button);
    }
    for (std::size_t index = 0; index < m_rows.actionCount(); ++index) {
        const ActionRowControls row = m_rows.action(index);
        chain(row.kind);
        chain(row.process);
        chain(row.button);
    }
    chain(m_okButton);
}

void TaskEditor::fillFromTask(const Task& task) {
    // No row limit here: a task with more rows than the editor lets one add still shows them all.
    for (std::size_t index = 0; index < task.conditions.size(); ++index) {
        const Condition& condition = task.conditions[index];
        if (index > 0) {
            addConditionRow();
        }
        // Row 1's join box is set too although it stays hidden: storing keeps the join.
        m_rows.conditionJoinBoxes[index]->setCurrentIndex(static_cast<int>(condition.join));
        m_rows.conditionProcessBoxes[index]->setEditText(
            QString::fromStdString(condition.processName));
        m_rows.conditionPresenceBoxes[index]->setCurrentIndex(static_cast<int>(condition.presence));
    }
    for (std::size_t index = 0; index < task.actions.size(); ++index) {
        const Action& action = task.actions[index];
        if (index > 0) {
            addActionRow();
        }
        m_rows.actionKindBoxes[index]->setCurrentIndex(static_cast<int>(action.kind));
        m_rows.actionProcessBoxes[index]->setEditText(
            QString::fromStdString(actionDisplayText(action)));
    }
}

void TaskEditor::clickConditionButton(const QPushButton& button) {
    const std::int32_t k = rowTagOf(button);
    if (k == 1) {
        if (m_rows.conditionCount() >= kMaxRows) {
            m_services.messages.info(QStringLiteral("最多支持10个条件！"));
            return;
        }
        addConditionRow();
        layoutRows();
        return;
    }
    removeConditionRow(k);
    layoutRows();
}

void TaskEditor::clickActionButton(const QPushButton& button) {
    const std::int32_t k = rowTagOf(button);
    if (k == 1) {
        if (m_rows.actionCount() >= kMaxRows) {
            m_services.messages.info(QStringLiteral("最多支持10个动作！"));
            return;
        }
        addActionRow();
        layoutRows();
        return;
    }
    removeActionRow(k);
    layoutRows();
}

void TaskEditor::tearDownRows() {
    while (m_rows.conditionCount() > 0) {
        destroyRow(m_rows.takeCondition(m_rows.conditionCount() - 1));
    }
    while (m_rows.actionCount() > 0) {
        destroyRow(m_rows.takeAction(m_rows.actionCount() - 1));
    }
}

void TaskEditor::done(int result) {
    QDialog::done(result);
    tearDownRows();
}

void TaskEditor::keyPressEvent(QKeyEvent* event) {
    // Only the close box discards: a stray Escape must not throw away every row typed so far.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace vardex
