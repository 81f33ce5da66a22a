#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vardex {

// The numbers are the values kept in the configuration file and the item indexes of the editor's
// selector boxes. Any 32-bit value can be held; unknown values are kept as they are.
enum class ConditionJoin : std::int32_t { Or = 0, And = 1 };
enum class ProcessPresence : std::int32_t { Exists = 0, NotExists = 1 };
enum class ActionKind : std::int32_t { Start = 0, End = 1, LowPrivilegeStart = 2 };

struct Condition {
    ConditionJoin join = ConditionJoin::Or;
    std::string processName;
    ProcessPresence presence = ProcessPresence::Exists;
    std::string statusText;

    friend bool operator==(const Condition&, const Condition&) = default;
};

struct Action {
    std::string targetName;
    std::string targetPath;
    ActionKind kind = ActionKind::Start;
    std::string statusText;

    friend bool operator==(const Action&, const Action&) = default;
};

struct Task {
    std::int32_t id = 0;  // position in the table (1-based); 0 while not in the table
    bool enabled = false;
    std::string statusText;
    std::string lastRunText;
    std::vector<Condition> conditions;
    std::vector<Action> actions;

    friend bool operator==(const Task&, const Task&) = default;
};

// The ordered table of all tasks. Positions count from 1 and equal the tasks' ids after every
// operation. Records go in and out as whole copies.
class TaskTable {
public:
    using SaveHook = std::function<void()>;

    // Called by storeTask/removeTask when asked to save; normally writes the configuration file.
    void setSaveHook(SaveHook hook) { m_saveHook = std::move(hook); }

    std::int32_t count() const { return static_cast<std::int32_t>(m_tasks.size()); }
    bool empty() const { return m_tasks.empty(); }
    // 1-based; the position must be in range.
    const Task& at(std::int32_t position) const { return m_tasks.at(position - 1); }
    const std::vector<Task>& tasks() const { return m_tasks; }

    // Over the task with the same id, or appended when the id is 0 (the caller's record then
    // receives its new id). A task whose id matches no position is ignored and nothing is saved.
    // Constant time but for the copy: only a change of membership renumbers.
    void storeTask(Task& task, bool save);
    // Removes the task with the same id; an id of 0 or one that matches nothing does nothing.
    void removeTask(Task& task, bool save);
    void renumberTasks();

    // Replaces the record at a position (1-based), which becomes its id, without saving.
    void replaceAt(std::int32_t position, Task task);
    void append(Task task);
    void clear() { m_tasks.clear(); }
    // Clears `enabled` in every task; saving is the caller's business.
    void disableAll();
    // Sets `enabled` in every task; saving is the caller's business.
    void enableAll();

private:
    void save();

    std::vector<Task> m_tasks;
    SaveHook m_saveHook;
};

}  // namespace vardex
