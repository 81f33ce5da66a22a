// Load and save of a large configuration: 1,000 tasks with 10 conditions and 10 actions each.
#include <benchmark/benchmark.h>

#include <string>

#include "core/config_file.h"
#include "support/temp_folder.h"

namespace vardex {
namespace {

// Builds 1,000 tasks whose names and folders embed i and j, so every condition and action text
// differs; every third task, i = 0, 3, 6 and so on (334 in all), is disabled.
TaskTable largeTable() {
    TaskTable table;
    for (int i = 0; i < 1000; ++i) {
        Task task;
        task.enabled = i % 3 != 0;
        for (int j = 0; j < 10; ++j) {
            // Only the first condition of each task uses Or; the other nine use And.
            task.conditions.push_back(
                Condition{j == 0 ? ConditionJoin::Or : ConditionJoin::And,
                          "process-" + std::to_string(i) + "-" + std::to_string(j) + ".exe",
                          ProcessPresence::NotExists, ""});
            // j % 3 cycles the action kind through the enum values 0, 1 and 2.
            task.actions.push_back(Action{"target" + std::to_string(j) + ".exe",
                                          "C:\\Program Files\\Vendor " + std::to_string(i) + "\\",
                                          static_cast<ActionKind>(j % 3), ""});
        }
        table.append(std::move(task));
    }
    return table;
}

void BM_WriteConfigText(benchmark::State& state) {
    const TaskTable table = largeTable();
    for (auto _ : state) {
        benchmark::DoNotOptimize(writeConfigText(table, 5000));
    }
    // The text is written once more, outside the timed loop, only to learn its size for the
    // bytes-per-second figure.
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(writeConfigText(table, 5000).size()));
}

void BM_ReadConfigText(benchmark::State& state) {
    // The text is built once before timing, so each iteration measures decoding plus reading only.
    const std::string text = writeConfigText(largeTable(), 5000);
    for (auto _ : state) {
        // A fresh table and interval each iteration, so every read starts empty.
        TaskTable table;
        std::int32_t interval = 0;
        readConfigText(decodeConfigBytes(text).text, table, interval);
        benchmark::DoNotOptimize(table);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// The whole save as the program does it: text, temporary file, flush to disk, rename.
void BM_SaveConfig(benchmark::State& state) {
    // The folder lives for the whole benchmark, so every save rewrites the same file.
    const testing::TempFolder folder("vardex-bench");
    ConfigFile file((folder / "vardex.config").string());
    const TaskTable table = largeTable();
    for (auto _ : state) {
        benchmark::DoNotOptimize(file.saveConfig(table, 5000));
    }
}

void BM_LoadConfig(benchmark::State& state) {
    const testing::TempFolder folder("vardex-bench");
    ConfigFile file((folder / "vardex.config").string());
    // Saved once before timing, so each iteration loads the same file.
    file.saveConfig(largeTable(), 5000);
    for (auto _ : state) {
        TaskTable table;
        std::int32_t interval = 0;
        file.loadConfig(table, interval);
        benchmark::DoNotOptimize(table);
    }
}

BENCHMARK(BM_WriteConfigText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadConfigText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveConfig)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadConfig)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vardex

BENCHMARK_MAIN();
