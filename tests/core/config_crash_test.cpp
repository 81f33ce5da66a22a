#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "core/config_file.h"
#include "crash_tables.h"

namespace vardex {
namespace {

namespace fs = std::filesystem;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Starts the saving process and waits until its first save is complete.
pid_t startSaver(const std::string& path) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execl(VARDEX_SAVE_LOOP, VARDEX_SAVE_LOOP, path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    char buffer[16];
    const ssize_t n = pid > 0 ? ::read(fds[0], buffer, sizeof buffer) : -1;
    ::close(fds[0]);
    if (n <= 0 && pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

TEST(ConfigCrashTest, AKilledSaveLeavesTheOldOrTheNewFile) {
    std::string dir = (fs::temp_directory_path() / "vardex-crash-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const std::string path = dir + "/vardex.config";
    const TaskTable tables[2] = {crashTable(0), crashTable(1)};
    const std::string texts[2] = {writeConfigText(tables[0], crashInterval(0)),
                                  writeConfigText(tables[1], crashInterval(1))};
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMicroseconds(0, 6000);

    constexpr int kKills = 200;
    int seen[2] = {0, 0};
    for (int i = 0; i < kKills; ++i) {
        const pid_t saver = startSaver(path);
        ASSERT_GT(saver, 0) << "the saving process did not start";
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(saver, SIGKILL);
        ::waitpid(saver, nullptr, 0);

        const std::string bytes = readFile(path);
        const int which = bytes == texts[0] ? 0 : bytes == texts[1] ? 1 : -1;
        ASSERT_NE(which, -1) << "kill " << i << " left " << bytes.size() << " other bytes";
        ++seen[which];
        TaskTable table;
        std::int32_t interval = 0;
        ConfigFile(path).loadConfig(table, interval);
        ASSERT_EQ(interval, crashInterval(which));
        ASSERT_EQ(table.tasks(), tables[which].tasks());
    }
    // Kills landed both before and after a replacement, and the loads cleared every temporary file
    // a killed save left behind.
    std::printf("old %d new %d\n", seen[0], seen[1]);
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"vardex.config"});
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vardex
