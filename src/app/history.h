#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/forms.h"
#include "core/task.h"
#include "monitor/clock.h"

namespace vardex {

// One thing the rules did: an action that ran (or failed), or a task whose conditions started or
// stopped holding.
struct HistoryEntry {
    enum class Kind : std::uint8_t { ActionRan, ConditionsHold, ConditionsStopped };

    LocalDateTime time;
    std::int32_t taskId = 0;
    Kind kind = Kind::ActionRan;
    ActionKind actionKind = ActionKind::Start;
    // The action's program as the task list shows it, or the task's conditions in words.
    std::string subject;
    // One of the program's own texts, which live as long as the program: no copy is kept.
    std::string_view statusText;
};

// The status text of an action that ran in this look, as one of the program's own texts; empty
// for an action that was skipped or not run at all.
std::string_view ranStatusText(const Action& action);

// What the rules did, in memory only: the newest kCapacity entries. Nothing is written anywhere.
class History {
public:
    static constexpr std::size_t kCapacity = 1000;

    // The oldest entry makes room once the history is full.
    void add(HistoryEntry entry);

    // Records one evaluation of an enabled task as the monitoring cycle reported it: its
    // conditions starting or stopping to hold, then each of its actions that ran (the skipped
    // ones are no news), all at the clock's local time.
    void recordEvaluation(const Task& task, bool heldBefore, bool holdsNow, Clock& clock);

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    // 0 is the newest; `index` must be below size().
    const HistoryEntry& newest(std::size_t index) const;
    // How many entries were ever added, those that made room included: a view that noted this
    // number knows how many of the newest entries it has not shown yet.
    std::uint64_t addedCount() const { return m_added; }

private:
    std::vector<HistoryEntry> m_entries;  // a ring once full; m_next is the oldest then
    std::size_t m_next = 0;
    std::uint64_t m_added = 0;
};

// One row of the window "活动记录": time (as `lastRunText` writes it), task number, what
// happened, to which program or on which conditions, and the outcome.
struct HistoryRow {
    std::array<std::string, forms::kHistoryColumnCount> cells;

    friend bool operator==(const HistoryRow&, const HistoryRow&) = default;
};
HistoryRow historyRow(const HistoryEntry& entry);

// The task's conditions in the task list's words: "a 存在 且 b 不存在".
std::string conditionsText(const Task& task);

}  // namespace vardex
