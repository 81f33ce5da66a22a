#pragma once

#include <string>

#include "core/task.h"

namespace vardex {

// Two clearly different tables, large enough that a save takes a while, for the test that kills
// a saving process.
inline TaskTable crashTable(int variant) {
    TaskTable table;
    const std::string tag = variant == 0 ? "old" : "new";
    for (int i = 0; i < 120; ++i) {
        Task task;
        task.enabled = (i + variant) % 2 == 0;
        for (int j = 0; j < 5; ++j) {
            task.conditions.push_back(Condition{
                ConditionJoin::And,
                tag + "-" + std::to_string(i) + "-" + std::to_string(j) + "\xE6\xB8\xB8.exe",
                ProcessPresence::NotExists, ""});
            task.actions.push_back(Action{tag + std::to_string(j) + ".exe",
                                          "C:\\Program Files\\" + tag + "\\" + std::to_string(i),
                                          ActionKind::LowPrivilegeStart, ""});
        }
        table.append(std::move(task));
    }
    return table;
}

inline std::int32_t crashInterval(int variant) {
    return variant == 0 ? 1000 : 2000;
}

}  // namespace vardex
