/*
 * Keeps an in-memory record of what the rules did and turns it into rows of the window "活动记录".
 * recordEvaluation compares a task's before-and-after condition state and its actions' status
 * texts, then adds one entry for a change in whether the conditions hold and one per action that
 * ran. Entries go into a vector that becomes a ring once kCapacity is reached, and newest maps an
 * age back to a slot. historyRow and conditionsText format an entry's columns and a task's
 * conditions for the view.
 */
#include "app/history.h"

#include <algorithm>

#include "app/task_rows.h"
#include "app/texts.h"
#include "core/text.h"
#include "monitor/status_texts.h"

namespace vardex {

// The matching constant is returned rather than the action's own text, so the entry's string_view
// points at the program's long-lived texts and not into the task.
std::string_view ranStatusText(const Action& action) {
    switch (action.kind) {
        case ActionKind::Start:
        case ActionKind::End:
        case ActionKind::LowPrivilegeStart:
            break;
        default:
            // An unknown kind does nothing; its status is left from before.
            return {};
    }
    // Only these four outcomes count as having run; any other status text, such as that of a
    // skipped action, gives an empty view.
    for (std::string_view ran : {status::kStartSucceeded, status::kStartFailed,
                                 status::kEndSucceeded, status::kEndFailed}) {
        if (action.statusText == ran) {
            return ran;
        }
    }
    return {};
}

void History::add(HistoryEntry entry) {
    ++m_added;
    if (m_entries.size() < kCapacity) {
        m_entries.push_back(std::move(entry));
        return;
    }
    // Once full, m_next is the oldest slot: it is overwritten, then m_next advances, so after 1001
    // adds m_next is 1.
    m_entries[m_next] = std::move(entry);
    m_next = (m_next + 1) % kCapacity;
}

const HistoryEntry& History::newest(std::size_t index) const {
    if (m_entries.size() < kCapacity) {
        return m_entries.at(m_entries.size() - 1 - index);
    }
    // Adding kCapacity keeps the unsigned sum from wrapping: with m_next 0 and index 0, this reads
    // slot 999, the entry written last.
    return m_entries.at((m_next + kCapacity - 1 - index) % kCapacity);
}

void History::recordEvaluation(const Task& task, bool heldBefore, bool holdsNow, Clock& clock) {
    const bool actionsRan =
        holdsNow && std::any_of(task.actions.begin(), task.actions.end(),
                                [](const Action& a) { return !ranStatusText(a).empty(); });
    // With no change and nothing run there is no entry, and the clock is not read.
    if (heldBefore == holdsNow && !actionsRan) {
        return;
    }
    // Read only when there is news: most evaluations have none.
    const LocalDateTime now = clock.localNow();
    // The change entry goes in before the action entries, and all of them share the same time.
    if (heldBefore != holdsNow) {
        add(HistoryEntry{
            now, task.id,
            holdsNow ? HistoryEntry::Kind::ConditionsHold : HistoryEntry::Kind::ConditionsStopped,
            ActionKind::Start, conditionsText(task),
            holdsNow ? status::kConditionHolds : text::kConditionsStopped});
    }
    if (!actionsRan) {
        return;
    }
    for (const Action& action : task.actions) {
        const std::string_view ran = ranStatusText(action);
        if (!ran.empty()) {
            add(HistoryEntry{now, task.id, HistoryEntry::Kind::ActionRan, action.kind,
                             actionProgramText(action), ran});
        }
    }
}

std::string conditionsText(const Task& task) {
    std::string out;
    for (std::size_t k = 0; k < task.conditions.size(); ++k) {
        const Condition& condition = task.conditions[k];
        // The join word goes before every condition but the first, giving "a 存在 且 b 不存在".
        if (k > 0) {
            out.push_back(' ');
            out.append(joinWord(condition.join)).push_back(' ');
        }
        out.append(condition.processName).push_back(' ');
        out.append(presenceWord(condition.presence));
    }
    return out;
}

HistoryRow historyRow(const HistoryEntry& entry) {
    HistoryRow row;
    row.cells[0] = formatLastRunText(entry.time);
    row.cells[1] = intToText(entry.taskId);
    // Condition entries have no action kind, so a fixed word fills that column.
    row.cells[2] = entry.kind == HistoryEntry::Kind::ActionRan ? actionKindWord(entry.actionKind)
                                                               : text::kFirstConditionWord;
    row.cells[3] = entry.subject;
    row.cells[4] = entry.statusText;
    return row;
}

}  // namespace vardex
