// What a full history costs in memory: the heap the program's allocator hands out for the
// history of 1,000 entries, measured by the allocator's own count before and after it is filled
// through the same route as the monitoring cycle's reports.
//
// Three shapes of entry: an End by name (the subject fits the string's inline buffer), a Start
// with a long Linux path (the subject takes a heap block), and the turn of a task's three
// conditions. Prints bytes in all and per entry for each.
#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/history.h"
#include "monitor/status_texts.h"

namespace vardex {
namespace {

class FixedClock final : public Clock {
public:
    std::int64_t uptimeMs() override { return 1; }
    LocalDateTime localNow() override { return {2026, 12, 11, 18, 5, 3}; }
};

std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

Task taskWith(Action action) {
    Task task;
    task.id = 12;
    task.enabled = true;
    for (const char* name : {"crossfire.exe", "hyxd.exe", "tslgame.exe"}) {
        task.conditions.push_back(Condition{ConditionJoin::Or, name, ProcessPresence::Exists,
                                            std::string(status::kConditionHolds)});
    }
    task.actions.push_back(std::move(action));
    return task;
}

void measure(const char* label, const Task& task, bool heldBefore, bool holdsNow) {
    FixedClock clock;
    const std::size_t before = heapInUse();
    auto history = std::make_unique<History>();
    while (history->size() < History::kCapacity) {
        history->recordEvaluation(task, heldBefore, holdsNow, clock);
    }
    const std::size_t used = heapInUse() - before;
    std::printf("%-44s %7zu bytes, %5.1f per entry\n", label, used,
                static_cast<double>(used) / static_cast<double>(history->size()));
}

}  // namespace
}  // namespace vardex

int main() {
    using namespace vardex;
    std::printf("sizeof(HistoryEntry) = %zu bytes\n", sizeof(HistoryEntry));
    measure(
        "End by name (\"overlay.exe\")",
        taskWith(Action{"overlay.exe", "", ActionKind::End, std::string(status::kEndSucceeded)}),
        true, true);
    measure("Start with a 60-byte path",
            taskWith(Action{"game.exe", "/home/player/.local/share/Steam/steamapps/common/Game/",
                            ActionKind::Start, std::string(status::kStartSucceeded)}),
            true, true);
    // The turn of the conditions alone: every other look holds, the skipped End is no news.
    measure(
        "conditions turning (\"crossfire.exe 存在 或 ...\")",
        taskWith(Action{"overlay.exe", "", ActionKind::End, std::string(status::kEndNotRunning)}),
        false, true);
    return 0;
}
