// Cost of the process snapshot and of a monitoring cycle, each against a baseline taken in the
// same run: the least that any correct scan of /proc must do (open, read and close every
// /proc/PID/stat, since a process can exec another program under the same identifier).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "monitor/engine.h"
#include "ratio_reporter.h"

namespace {

using namespace vardex;

// Each stat file is opened relative to the /proc folder, as the snapshot does: a path from the
// root would add a lookup of "/proc" per process and flatter the ratio.
std::size_t baselineScan() {
    DIR* dir = ::opendir("/proc");
    if (dir == nullptr) {
        return 0;
    }
    const int procFd = ::dirfd(dir);
    std::size_t bytes = 0;
    char path[300];
    char buf[1024];
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') {
            continue;
        }
        std::snprintf(path, sizeof path, "%s/stat", e->d_name);
        const int fd = ::openat(procFd, path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        const ssize_t n = ::read(fd, buf, sizeof buf);
        ::close(fd);
        bytes += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    ::closedir(dir);
    return bytes;
}

void BM_BaselineStatScan(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(baselineScan());
    }
}

void BM_TakeSnapshotUnchanged(benchmark::State& state) {
    auto platform = createSystemProcessPlatform();
    ProcessLookup lookup(*platform);
    lookup.takeSnapshot();
    for (auto _ : state) {
        benchmark::DoNotOptimize(lookup.takeSnapshot());
    }
    state.counters["processes"] = static_cast<double>(lookup.lastSnapshot().size());
}

// 50 enabled tasks of 5 conditions each, none of which holds: a cycle forced by run-now (one
// snapshot that finds a change, then the walk).
void BM_CycleNothingHolds(benchmark::State& state) {
    TaskTable table;
    for (int t = 0; t < 50; ++t) {
        Task task;
        task.enabled = true;
        for (int c = 0; c < 5; ++c) {
            task.conditions.push_back({c == 0 ? ConditionJoin::Or : ConditionJoin::And,
                                       "no-such-process-" + std::to_string(t * 5 + c) + ".exe",
                                       ProcessPresence::Exists, ""});
        }
        task.actions.push_back({"never.exe", "/nonexistent", ActionKind::Start, ""});
        table.storeTask(task, false);
    }
    MonitorEngine engine(table);
    for (auto _ : state) {
        engine.cycle.runNow();
    }
}

// Extra processes so that the numbers also hold on a busy desktop.
std::vector<pid_t> startSleepers(int count) {
    std::vector<pid_t> pids;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (;;) {
                ::pause();
            }
        }
        if (pid > 0) {
            pids.push_back(pid);
        }
    }
    return pids;
}

void stopSleepers(const std::vector<pid_t>& pids) {
    for (pid_t pid : pids) {
        ::kill(pid, SIGKILL);
    }
    for (pid_t pid : pids) {
        ::waitpid(pid, nullptr, 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<pid_t> sleepers;
    for (const char* load : {"own", "+500"}) {
        const std::string suffix = std::string("/") + load;
        if (std::strcmp(load, "+500") == 0) {
            sleepers = startSleepers(500);
        }
        benchmark::RegisterBenchmark(("BaselineStatScan" + suffix).c_str(), BM_BaselineStatScan);
        benchmark::RegisterBenchmark(("TakeSnapshotUnchanged" + suffix).c_str(),
                                     BM_TakeSnapshotUnchanged);
        benchmark::RegisterBenchmark(("CycleNothingHolds" + suffix).c_str(), BM_CycleNothingHolds);
        RatioReporter reporter({
            {"TakeSnapshotUnchanged" + suffix, "BaselineStatScan" + suffix, 1.3},
            {"CycleNothingHolds" + suffix, "TakeSnapshotUnchanged" + suffix, 3.0},
        });
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::ClearRegisteredBenchmarks();
        reporter.printRatios();
    }
    stopSleepers(sleepers);
    benchmark::Shutdown();
    return 0;
}
