#include "core/task.h"

namespace vardex {

void TaskTable::save() {
    if (m_saveHook) {
        m_saveHook();
    }
}

void TaskTable::storeTask(Task& task, bool save) {
    if (task.id != 0) {
        // Ids are positions, so the record is found without a search, and putting it back
        // changes no other record's id.
        if (task.id < 0 || task.id > count()) {
            return;
        }
        m_tasks[static_cast<std::size_t>(task.id - 1)] = task;
        if (save) {
            this->save();
        }
        return;
    }
    task.id = count() + 1;
    m_tasks.push_back(task);
    if (save) {
        this->save();
    }
}

void TaskTable::removeTask(Task& task, bool save) {
    if (task.id <= 0 || task.id > count()) {
        return;
    }
    m_tasks.erase(m_tasks.begin() + (task.id - 1));
    if (save) {
        this->save();
    }
    renumberTasks();
}

void TaskTable::renumberTasks() {
    for (std::size_t i = 0; i < m_tasks.size(); ++i) {
        m_tasks[i].id = static_cast<std::int32_t>(i + 1);
    }
}

void TaskTable::replaceAt(std::int32_t position, Task task) {
    task.id = position;
    m_tasks.at(position - 1) = std::move(task);
}

void TaskTable::append(Task task) {
    task.id = count() + 1;
    m_tasks.push_back(std::move(task));
}

void TaskTable::disableAll() {
    for (Task& t : m_tasks) {
        t.enabled = false;
    }
}

void TaskTable::enableAll() {
    for (Task& t : m_tasks) {
        t.enabled = true;
    }
}

}  // namespace vardex
