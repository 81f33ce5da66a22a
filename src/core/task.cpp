#include "core/task.h"

#include <algorithm>

namespace vardex {

void TaskTable::save() {
    if (m_saveHook) {
        m_saveHook();
    }
}

void TaskTable::storeTask(Task& task, bool save) {
    if (task.id != 0) {
        auto it = std::find_if(m_tasks.begin(), m_tasks.end(),
                               [&](const Task& t) { return t.id == task.id; });
        if (it == m_tasks.end()) {
            return;
        }
        *it = task;
        if (save) {
            this->save();
        }
        renumberTasks();
        return;
    }
    task.id = count() + 1;
    m_tasks.push_back(task);
    renumberTasks();
    if (save) {
        this->save();
    }
}

void TaskTable::removeTask(Task& task, bool save) {
    if (task.id == 0) {
        return;
    }
    auto it = std::find_if(m_tasks.begin(), m_tasks.end(),
                           [&](const Task& t) { return t.id == task.id; });
    if (it == m_tasks.end()) {
        return;
    }
    m_tasks.erase(it);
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

void TaskTable::replaceAt(std::int32_t position, const Task& task) {
    m_tasks.at(position - 1) = task;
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
