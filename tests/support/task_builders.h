#pragma once

#include <string>
#include <vector>

#include "core/task.h"

namespace vardex::testing {

inline Condition exists(const std::string& name) {
    return Condition{ConditionJoin::Or, name, ProcessPresence::Exists, ""};
}

inline Action endAction(const std::string& name) {
    return Action{name, "", ActionKind::End, ""};
}

inline Task makeTask(std::vector<Condition> conditions, std::vector<Action> actions,
                     bool enabled = true) {
    Task task;
    task.enabled = enabled;
    task.conditions = std::move(conditions);
    task.actions = std::move(actions);
    return task;
}

}  // namespace vardex::testing
