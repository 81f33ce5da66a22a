/*
 * Tests CycleScheduler through a simulated event loop. cycleTimes hands it event times in order,
 * and whenever its next due cycle comes before the next event, it takes that cycle and records the
 * time. Each case gives event times in milliseconds, an optional grace end, and the cycle times
 * expected. The cases show that a lone event gets a cycle 10 ms later and that a burst gets cycles
 * at gaps of 100, 200, 400 and 800 ms, then 1000. They also show that a grace end gets a cycle of
 * its own unless a burst's cycle is already due.
 */
#include "monitor/cycle_scheduler.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace vardex {
namespace {

// Drives the scheduler as the application does: it is told of every event when it comes, and
// whenever its next cycle is due before the next event, that cycle runs on time. The times at
// which cycles ran.
std::vector<std::int64_t> cycleTimes(const std::vector<std::int64_t>& events,
                                     std::optional<std::int64_t> graceEnd = std::nullopt) {
    CycleScheduler scheduler;
    scheduler.setGraceEnd(graceEnd);
    std::vector<std::int64_t> ran;
    std::size_t next = 0;
    for (;;) {
        const std::optional<std::int64_t> due = scheduler.nextCycleAt();
        // An event is delivered first when nothing is due or when it comes strictly before the due
        // time. An event at exactly the due time lets the cycle run first.
        if (next < events.size() && (!due || events[next] < *due)) {
            scheduler.processesChanged(events[next++]);
            continue;
        }
        // The loop ends only once every event is delivered and the scheduler has nothing due.
        if (!due) {
            return ran;
        }
        // A wake-up that comes early runs nothing.
        EXPECT_FALSE(scheduler.takeDueCycle(*due - 1));
        EXPECT_TRUE(scheduler.takeDueCycle(*due));
        ran.push_back(*due);
    }
}

// Evenly spaced times: every(1000, 2, 500) gives 1000, 1002, …, 1998.
std::vector<std::int64_t> every(std::int64_t from, std::int64_t step, int count) {
    std::vector<std::int64_t> times;
    for (int i = 0; i < count; ++i) {
        times.push_back(from + step * i);
    }
    return times;
}

struct ScheduleCase {
    const char* label;
    std::vector<std::int64_t> events;
    std::optional<std::int64_t> graceEnd;
    std::vector<std::int64_t> cycles;
};

void PrintTo(const ScheduleCase& c, std::ostream* os) {
    *os << c.label;
}

class CycleSchedulerTest : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(CycleSchedulerTest, CyclesComeSoonAndBurstsCostAHandful) {
    const ScheduleCase& c = GetParam();
    EXPECT_EQ(cycleTimes(c.events, c.graceEnd), c.cycles);
}

INSTANTIATE_TEST_SUITE_P(
    Schedules, CycleSchedulerTest,
    ::testing::Values(
        ScheduleCase{"nothing happens: no cycle", {}, std::nullopt, {}},
        ScheduleCase{"one event: a cycle once it has settled", {1000}, std::nullopt, {1010}},
        ScheduleCase{"a launcher and its helpers: one cycle",
                     {1000, 1002, 1005, 1009},
                     std::nullopt,
                     {1010}},
        ScheduleCase{"events seconds apart: each its own cycle at once",
                     {1000, 4000, 9000},
                     std::nullopt,
                     {1010, 4010, 9010}},
        ScheduleCase{"what a cycle ended: the next cycle keeps its distance",
                     {1000, 1012},
                     std::nullopt,
                     {1010, 1110}},
        ScheduleCase{"500 starts within a second: five cycles",
                     every(1000, 2, 500),
                     std::nullopt,
                     {1010, 1110, 1310, 1710, 2510}},
        ScheduleCase{"a steady stream: at most a cycle a second",
                     every(1000, 50, 100),
                     std::nullopt,
                     {1010, 1110, 1310, 1710, 2510, 3510, 4510, 5510, 6510}},
        ScheduleCase{"the end of a grace alone: a cycle right then", {}, 5000, {5000}},
        ScheduleCase{
            "the end of a grace in a burst waits its turn", {1000, 1012}, 1050, {1010, 1110}},
        ScheduleCase{"the end of a grace before any event", {1000}, 900, {900, 1010}}),
    [](const ::testing::TestParamInfo<ScheduleCase>& info) {
        // Test names are "case1", "case2", … from the index, while PrintTo shows the label in
        // failure output.
        return "case" + std::to_string(info.index + 1);
    });

}  // namespace
}  // namespace vardex
