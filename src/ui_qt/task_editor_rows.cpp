#include "ui_qt/task_editor_rows.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVariant>

#include "core/text.h"
#include "ui_qt/process_combo_box.h"

namespace vardex {

namespace {

constexpr const char* kTagProperty = "tag";

void nameIfForm(QWidget& control, RowOrigin origin, const char* name) {
    if (origin == RowOrigin::Form) {
        control.setObjectName(QString::fromUtf8(name));
    }
}

QComboBox* makeSelector(QWidget* parent, RowOrigin origin, const char* name,
                        const QStringList& items, QRect geometry) {
    auto* box = new QComboBox(parent);
    nameIfForm(*box, origin, name);
    box->addItems(items);
    box->setCurrentIndex(0);
    box->setGeometry(geometry);
    return box;
}

ProcessComboBox* makeProcessBox(QWidget* parent, RowOrigin origin, const char* name,
                                QRect geometry) {
    auto* box = new ProcessComboBox(parent);
    nameIfForm(*box, origin, name);
    box->setGeometry(geometry);
    return box;
}

QLabel* makeLabel(QWidget* parent, RowOrigin origin, const char* name, const QString& text,
                  QRect geometry) {
    auto* label = new QLabel(text, parent);
    nameIfForm(*label, origin, name);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(geometry);
    return label;
}

QPushButton* makeButton(QWidget* parent, RowOrigin origin, const char* name, const QString& text,
                        QRect geometry) {
    auto* button = new QPushButton(text, parent);
    nameIfForm(*button, origin, name);
    // Enter in a process box must not press a row button.
    button->setAutoDefault(false);
    button->setGeometry(geometry);
    return button;
}

template <typename T>
T takeAt(std::vector<T>& list, std::size_t index) {
    T item = list.at(index);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    return item;
}

}  // namespace

std::array<QWidget*, 5> controlsOf(const ConditionRowControls& row) {
    return {row.join, row.process, row.presence, row.tail, row.button};
}

std::array<QWidget*, 5> controlsOf(const ActionRowControls& row) {
    return {row.head, row.kind, row.process, row.tail, row.button};
}

ConditionRowControls makeConditionRow(QWidget* parent, RowOrigin origin) {
    ConditionRowControls row;
    row.join = makeSelector(parent, origin, "条件1条件组合框",
                            {QStringLiteral("或"), QStringLiteral("且")}, {8, 40, 40, 20});
    row.process = makeProcessBox(parent, origin, "条件1进程组合框", {52, 40, 416, 20});
    row.presence =
        makeSelector(parent, origin, "条件1存在不存在组合框",
                     {QStringLiteral("存在"), QStringLiteral("不存在")}, {472, 40, 80, 20});
    row.tail = makeLabel(parent, origin, "条件1标签尾", QStringLiteral("时，"), {560, 42, 32, 16});
    row.button =
        makeButton(parent, origin, "条件1按钮", QStringLiteral("添加条件"), {592, 38, 72, 24});
    return row;
}

ActionRowControls makeActionRow(QWidget* parent, RowOrigin origin) {
    ActionRowControls row;
    row.head = makeLabel(parent, origin, "动作1标签头", QStringLiteral("执行："), {8, 66, 32, 16});
    row.kind =
        makeSelector(parent, origin, "动作1动作组合框",
                     {QStringLiteral("启动"), QStringLiteral("结束"), QStringLiteral("低权限启动")},
                     {52, 64, 92, 20});
    row.process = makeProcessBox(parent, origin, "动作1进程组合框", {152, 64, 400, 20});
    row.tail = makeLabel(parent, origin, "动作1标签尾", QStringLiteral("进程"), {560, 66, 32, 16});
    row.button =
        makeButton(parent, origin, "动作1按钮", QStringLiteral("添加动作"), {592, 62, 72, 24});
    return row;
}

void EditorRows::appendCondition(const ConditionRowControls& row) {
    conditionJoinBoxes.push_back(row.join);
    conditionProcessBoxes.push_back(row.process);
    conditionPresenceBoxes.push_back(row.presence);
    conditionTailLabels.push_back(row.tail);
    conditionButtons.push_back(row.button);
}

void EditorRows::appendAction(const ActionRowControls& row) {
    actionHeadLabels.push_back(row.head);
    actionKindBoxes.push_back(row.kind);
    actionProcessBoxes.push_back(row.process);
    actionTailLabels.push_back(row.tail);
    actionButtons.push_back(row.button);
}

ConditionRowControls EditorRows::condition(std::size_t index) const {
    return {conditionJoinBoxes.at(index), conditionProcessBoxes.at(index),
            conditionPresenceBoxes.at(index), conditionTailLabels.at(index),
            conditionButtons.at(index)};
}

ActionRowControls EditorRows::action(std::size_t index) const {
    return {actionHeadLabels.at(index), actionKindBoxes.at(index), actionProcessBoxes.at(index),
            actionTailLabels.at(index), actionButtons.at(index)};
}

ConditionRowControls EditorRows::takeCondition(std::size_t index) {
    ConditionRowControls row;
    row.join = takeAt(conditionJoinBoxes, index);
    row.process = takeAt(conditionProcessBoxes, index);
    row.presence = takeAt(conditionPresenceBoxes, index);
    row.tail = takeAt(conditionTailLabels, index);
    row.button = takeAt(conditionButtons, index);
    return row;
}

ActionRowControls EditorRows::takeAction(std::size_t index) {
    ActionRowControls row;
    row.head = takeAt(actionHeadLabels, index);
    row.kind = takeAt(actionKindBoxes, index);
    row.process = takeAt(actionProcessBoxes, index);
    row.tail = takeAt(actionTailLabels, index);
    row.button = takeAt(actionButtons, index);
    return row;
}

void setRowTag(QObject& control, std::int32_t row) {
    control.setProperty(kTagProperty, QString::fromStdString(intToText(row)));
}

std::int32_t rowTagOf(const QObject& control) {
    return textToInt(control.property(kTagProperty).toString().toStdString());
}

namespace {

// The controls leave the screen at once and are deleted once the current event is over: a row is
// removed by its own button, which is still delivering its click.
template <typename Row>
void destroyControls(const Row& row) {
    for (QWidget* control : controlsOf(row)) {
        control->hide();
        control->deleteLater();
    }
}

}  // namespace

void destroyRow(const ConditionRowControls& row) {
    destroyControls(row);
}

void destroyRow(const ActionRowControls& row) {
    destroyControls(row);
}

}  // namespace vardex
