#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/config_file.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace vardex {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::readFile;

// Two clearly different tables, large enough that a save takes a while.
TaskTable crashTable(int variant) {
    TaskTable table;
    const std::string tag = variant == 0 ? "old" : "new";
    for (int i = 0; i < 20; ++i) {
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

std::int32_t crashInterval(int variant) {
    return variant == 0 ? 1000 : 2000;
}

// A process that saves the two tables in turn, table `first` first, until it is killed.
pid_t startSaver(const std::string& path, const TaskTable (&tables)[2], int first) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ConfigFile file(path);
        for (int n = first;; ++n) {
            file.saveConfig(tables[n % 2], crashInterval(n % 2));
        }
    }
    return pid;
}

TEST(ConfigCrashTest, AKilledSaveLeavesTheOldOrTheNewFile) {
    const testing::TempFolder dir("vardex-crash");
    const std::string path = (dir / "vardex.config").string();
    const TaskTable tables[2] = {crashTable(0), crashTable(1)};
    const std::string texts[2] = {writeConfigText(tables[0], crashInterval(0)),
                                  writeConfigText(tables[1], crashInterval(1))};
    ASSERT_TRUE(ConfigFile(path).saveConfig(tables[0], crashInterval(0)));

    // How long a save takes in this build on this machine: the kills are spread over two such
    // spans, so that they land before, during and after the replacement of the file.
    const pid_t first = startSaver(path, tables, 1);
    ASSERT_GT(first, 0);
    const Clock::time_point started = Clock::now();
    while (readFile(path) != texts[1] && Clock::now() - started < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);
    ASSERT_LT(span, std::chrono::seconds(10)) << "the saving process never completed a save";

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::int64_t> delay(0, 2 * span.count());
    constexpr int kKills = 200;
    // Each saver first writes the table that the file does not hold, so that a kill before the
    // replacement leaves the file as it was and a kill after it leaves the other table.
    int held = 1;
    int kept = 0;
    int replaced = 0;
    for (int i = 0; i < kKills; ++i) {
        const pid_t saver = startSaver(path, tables, 1 - held);
        ASSERT_GT(saver, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(saver, SIGKILL);
        ::waitpid(saver, nullptr, 0);

        const std::string bytes = readFile(path);
        const int which = bytes == texts[0] ? 0 : bytes == texts[1] ? 1 : -1;
        ASSERT_NE(which, -1) << "kill " << i << " left " << bytes.size() << " other bytes";
        ++(which == held ? kept : replaced);
        held = which;
        if (i % 20 == 0) {
            TaskTable table;
            std::int32_t interval = 0;
            ConfigFile(path).loadConfig(table, interval);
            ASSERT_EQ(interval, crashInterval(which));
            ASSERT_EQ(table.tasks(), tables[which].tasks());
        }
    }
    std::printf("save span %lld us; a kill left the file as it was %d times, replaced %d times\n",
                static_cast<long long>(span.count()), kept, replaced);
    EXPECT_GT(kept, 0);
    EXPECT_GT(replaced, 0);
    // A load clears every temporary file that a killed save left behind.
    TaskTable table;
    std::int32_t interval = 0;
    ConfigFile(path).loadConfig(table, interval);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"vardex.config"});
}

}  // namespace
}  // namespace vardex
