#include "app/task_editor_model.h"

#include "app/task_rows.h"
#include "app/texts.h"
#include "app/user_messages.h"

namespace vardex {

namespace {

// A value the box has no item for selects nothing, as a selector box shows it.
std::int32_t itemIndex(std::int32_t value, std::size_t itemCount) {
    return value >= 0 && static_cast<std::size_t>(value) < itemCount ? value : -1;
}

}  // namespace

TaskEditorModel::TaskEditorModel(TaskEditorServices services, std::int32_t editedTaskId)
    : m_services(std::move(services)),
      m_editedTaskId(editedTaskId),
      m_picker(m_services.lookup, m_services.platform, m_services.messages) {
    for (RowKind kind : kRowKinds) {
        rowsOf(kind).emplace_back();
    }
    if (m_editedTaskId > 0 && m_editedTaskId <= m_services.table.count()) {
        fillFromTask(m_services.table.at(m_editedTaskId));
    }
}

void TaskEditorModel::fillFromTask(const Task& task) {
    std::vector<EditorRow>& conditions = rowsOf(RowKind::Condition);
    for (std::size_t i = 0; i < task.conditions.size(); ++i) {
        const Condition& condition = task.conditions[i];
        if (i > 0) {
            conditions.emplace_back();
        }
        // Row 1's join is kept although its box stays hidden: storing keeps the join.
        conditions[i].choice =
            itemIndex(static_cast<std::int32_t>(condition.join), text::kJoinWords.size());
        conditions[i].presence =
            itemIndex(static_cast<std::int32_t>(condition.presence), text::kPresenceWords.size());
        conditions[i].text = condition.processName;
    }
    std::vector<EditorRow>& actions = rowsOf(RowKind::Action);
    for (std::size_t i = 0; i < task.actions.size(); ++i) {
        const Action& action = task.actions[i];
        if (i > 0) {
            actions.emplace_back();
        }
        actions[i].choice =
            itemIndex(static_cast<std::int32_t>(action.kind), text::kActionKindWords.size());
        actions[i].text = actionProgramText(action);
    }
}

EditorRow* TaskEditorModel::rowAt(RowKind kind, std::int32_t row) {
    std::vector<EditorRow>& list = rowsOf(kind);
    if (row < 1 || static_cast<std::size_t>(row) > list.size()) {
        return nullptr;
    }
    return &list[static_cast<std::size_t>(row - 1)];
}

void TaskEditorModel::setChoice(RowKind kind, std::int32_t row, std::int32_t index) {
    if (EditorRow* target = rowAt(kind, row)) {
        target->choice = index;
    }
}

void TaskEditorModel::setPresence(std::int32_t row, std::int32_t index) {
    if (EditorRow* target = rowAt(RowKind::Condition, row)) {
        target->presence = index;
    }
}

void TaskEditorModel::setText(RowKind kind, std::int32_t row, std::string text) {
    if (EditorRow* target = rowAt(kind, row)) {
        target->text = std::move(text);
    }
}

RowChange TaskEditorModel::clickRowButton(RowKind kind, std::int32_t row) {
    std::vector<EditorRow>& list = rowsOf(kind);
    if (row == 1) {
        if (list.size() >= kMaxRows) {
            m_services.messages.info(kind == RowKind::Condition ? text::kTooManyConditions
                                                                : text::kTooManyActions);
            return {};
        }
        list.emplace_back();
        return {RowChange::Type::Added, static_cast<std::int32_t>(list.size())};
    }
    if (rowAt(kind, row) == nullptr) {
        return {};
    }
    list.erase(list.begin() + (row - 1));
    return {RowChange::Type::Removed, row};
}

std::optional<std::string> TaskEditorModel::pickActionProcess(std::int32_t row,
                                                              std::int32_t processId) {
    EditorRow* target = rowAt(RowKind::Action, row);
    if (target == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> text = m_picker.pickedText(target->choice, processId);
    if (text) {
        target->text = *text;
    }
    return text;
}

StoreResult TaskEditorModel::store() {
    std::variant<Task, StoreFailure> read =
        readEditedTask(m_editedTaskId, rows(RowKind::Condition), rows(RowKind::Action));
    if (const StoreFailure* failure = std::get_if<StoreFailure>(&read)) {
        m_services.messages.info(failure->message);
        return {*failure};
    }
    // A task that is no longer in the table is not stored; the editor closes all the same.
    Task& task = std::get<Task>(read);
    m_services.table.storeTask(task, true);
    m_storedTaskId = task.id >= 1 && task.id <= m_services.table.count() ? task.id : 0;
    if (m_services.refreshTaskList) {
        m_services.refreshTaskList();
    }
    return {};
}

}  // namespace vardex
