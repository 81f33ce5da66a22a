// Cost of one monitoring cycle as the task table grows: a table a hundred times larger may cost
// about a hundred times more, not ten thousand. The processes come from a table in memory, so
// that only the engine's own work is measured.
#include <benchmark/benchmark.h>

#include <string>

#include "monitor/monitor_cycle.h"
#include "ratio_reporter.h"
#include "support/fake_process_platform.h"
#include "support/settable_clock.h"

namespace {

using namespace vardex;

// A desktop's worth of processes, none of which any rule names.
void addProcesses(testing::FakeProcessPlatform& platform) {
    for (std::int32_t pid = 100; pid < 400; ++pid) {
        platform.add("process-" + std::to_string(pid), pid);
    }
}

// Tasks shaped like the sample's: two conditions, two actions. No condition holds, so every
// action is marked skipped and nothing is started or ended.
TaskTable tableOf(std::int64_t tasks) {
    TaskTable table;
    for (std::int64_t t = 0; t < tasks; ++t) {
        const std::string n = std::to_string(t);
        Task task;
        task.enabled = true;
        task.conditions = {
            {ConditionJoin::Or, "game-" + n + ".exe", ProcessPresence::Exists, ""},
            {ConditionJoin::Or, "other-game-" + n + ".exe", ProcessPresence::Exists, ""}};
        task.actions = {{"tool-" + n + ".exe", "", ActionKind::End, ""},
                        {"helper-" + n + ".exe", "/opt/helper", ActionKind::Start, ""}};
        table.append(std::move(task));
    }
    return table;
}

// One cycle forced by run-now: a snapshot that finds a change, then the walk over every task.
void BM_CycleOverTasks(benchmark::State& state) {
    testing::FakeProcessPlatform platform;
    addProcesses(platform);
    testing::SettableClock clock;
    TaskTable table = tableOf(state.range(0));
    ProcessLookup lookup(platform);
    ProcessActions actions(lookup, platform);
    MonitorCycle cycle(table, lookup, actions, clock);
    for (auto _ : state) {
        cycle.runNow();
    }
    state.counters["tasks"] = static_cast<double>(table.count());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("CycleOverTasks", BM_CycleOverTasks)
        ->Arg(50)
        ->Arg(5000)
        ->Unit(benchmark::kMicrosecond);
    RatioReporter reporter({{"CycleOverTasks/5000", "CycleOverTasks/50", 150.0}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.printRatios() ? 0 : 1;
}
