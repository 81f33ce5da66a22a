#pragma once

#include <optional>
#include <string>

#include "core/task.h"

namespace vardex {

// A short desktop notification: a headline and a few lines.
struct Notification {
    std::string title;
    std::string text;

    friend bool operator==(const Notification&, const Notification&) = default;
};

// What one evaluation of a task tells the user when notifications are on: the task's number as
// the headline, then a line for each action that ran, with its kind, its program and its outcome.
// Nothing when no action ran (its conditions did not hold, or every action was skipped).
std::optional<Notification> notificationFor(const Task& task, bool holdsNow);

}  // namespace vardex
