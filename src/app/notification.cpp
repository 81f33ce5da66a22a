#include "app/notification.h"

#include "app/history.h"
#include "app/task_rows.h"
#include "app/texts.h"
#include "core/text.h"

namespace vardex {

std::optional<Notification> notificationFor(const Task& task, bool holdsNow) {
    if (!holdsNow) {
        return std::nullopt;
    }
    Notification note;
    for (const Action& action : task.actions) {
        const std::string_view ran = ranStatusText(action);
        if (ran.empty()) {
            continue;
        }
        // One notification per task, not per action: a task that ends ten programs at once
        // should not stack ten bubbles.
        if (!note.text.empty()) {
            note.text.push_back('\n');
        }
        note.text.append(actionKindWord(action.kind)).push_back(' ');
        note.text.append(actionProgramText(action)).append("（").append(ran).append("）");
    }
    if (note.text.empty()) {
        return std::nullopt;
    }
    note.title = std::string(text::kTaskWord) + intToText(task.id);
    return note;
}

}  // namespace vardex
