#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class QComboBox;
class QLabel;
class QObject;
class QPushButton;
class QWidget;

namespace vardex {

class ProcessComboBox;

// The five controls of one condition row: "或/且" join + process + "存在/不存在" + "时，" + button.
struct ConditionRowControls {
    QComboBox* join = nullptr;
    ProcessComboBox* process = nullptr;
    QComboBox* presence = nullptr;
    QLabel* tail = nullptr;
    QPushButton* button = nullptr;
};

// The five controls of one action row: "执行：" + kind + program + "进程" + button.
struct ActionRowControls {
    QLabel* head = nullptr;
    QComboBox* kind = nullptr;
    ProcessComboBox* process = nullptr;
    QLabel* tail = nullptr;
    QPushButton* button = nullptr;
};

// The five controls of a row in the lists' order.
std::array<QWidget*, 5> controlsOf(const ConditionRowControls& row);
std::array<QWidget*, 5> controlsOf(const ActionRowControls& row);

// Makes a row's controls inside `parent` exactly as the form designs row 1: kinds, places, sizes,
// items, selected items and texts. Only the form's own row 1 carries the control names, so a
// search by name never finds a run-time copy.
enum class RowOrigin { Form, Copy };
ConditionRowControls makeConditionRow(QWidget* parent, RowOrigin origin);
ActionRowControls makeActionRow(QWidget* parent, RowOrigin origin);

// The editor's rows as ten parallel lists, five per kind of row: position k (0-based here) of
// every list of a kind holds a control of row k + 1, so the lists of a kind always have the same
// length, that kind's row count.
struct EditorRows {
    std::vector<QComboBox*> conditionJoinBoxes;
    std::vector<ProcessComboBox*> conditionProcessBoxes;
    std::vector<QComboBox*> conditionPresenceBoxes;
    std::vector<QLabel*> conditionTailLabels;
    std::vector<QPushButton*> conditionButtons;
    std::vector<QLabel*> actionHeadLabels;
    std::vector<QComboBox*> actionKindBoxes;
    std::vector<ProcessComboBox*> actionProcessBoxes;
    std::vector<QLabel*> actionTailLabels;
    std::vector<QPushButton*> actionButtons;

    std::size_t conditionCount() const { return conditionJoinBoxes.size(); }
    std::size_t actionCount() const { return actionHeadLabels.size(); }

    void appendCondition(const ConditionRowControls& row);
    void appendAction(const ActionRowControls& row);
    ConditionRowControls condition(std::size_t index) const;
    ActionRowControls action(std::size_t index) const;
    // Takes the row out of the lists; the caller destroys its controls.
    ConditionRowControls takeCondition(std::size_t index);
    ActionRowControls takeAction(std::size_t index);
};

// Every row control carries its row number as decimal text; the handlers that several rows share
// find their row through it.
void setRowTag(QObject& control, std::int32_t row);
// The row number of a control; 0 when it carries no tag.
std::int32_t rowTagOf(const QObject& control);

// Hides the row's controls and destroys them once the current event is over.
void destroyRow(const ConditionRowControls& row);
void destroyRow(const ActionRowControls& row);

}  // namespace vardex
