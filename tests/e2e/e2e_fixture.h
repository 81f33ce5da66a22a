#pragma once

// The built program run as a user runs it: in a folder of its own with its own configuration
// file, against real processes.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/config_file.h"
#include "core/task.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace vardex::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }

    // Output goes to `output` (both streams) when given.
    bool spawn(const fs::path& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, const fs::path& output = {}) {
        std::vector<std::string> argvText = {program.string()};
        argvText.insert(argvText.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : argvText) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        std::vector<std::string> envText = environment;
        std::vector<char*> envp;
        for (std::string& e : envText) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!output.empty()) {
            posix_spawn_file_actions_addopen(&actions, 1, output.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        }
        const int error =
            posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            m_pid = 0;
        }
        return error == 0;
    }

    // The same, run as the user `uid` (which needs root).
    bool spawnAs(uid_t uid, const fs::path& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment, const fs::path& output) {
        m_pid = fork();
        if (m_pid == 0) {
            const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (out < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 || setgroups(0, nullptr) != 0 ||
                setgid(uid) != 0 || setuid(uid) != 0) {
                _exit(126);
            }
            std::vector<std::string> argvText = {program.string()};
            argvText.insert(argvText.end(), arguments.begin(), arguments.end());
            std::vector<char*> argv;
            for (std::string& a : argvText) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            std::vector<std::string> envText = environment;
            std::vector<char*> envp;
            for (std::string& e : envText) {
                envp.push_back(e.data());
            }
            envp.push_back(nullptr);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        return m_pid > 0;
    }

    pid_t pid() const { return m_pid; }

    // True once the child has ended; its wait status is kept.
    bool ended() {
        if (m_pid == 0) {
            return true;
        }
        if (waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
            m_pid = 0;
            return true;
        }
        return false;
    }
    int status() const { return m_status; }

    void stop() {
        if (m_pid != 0) {
            kill(m_pid, SIGTERM);
            if (!waitFor([&] { return ended(); }, 5000ms, 50ms)) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &m_status, 0);
                m_pid = 0;
            }
        }
    }

private:
    pid_t m_pid = 0;
    int m_status = 0;
};

// The program built with the tests, or another build of it named by VARDEX_E2E_PROGRAM (an
// older one, to see which of these tests it fails).
inline fs::path programUnderTest() {
    const char* other = std::getenv("VARDEX_E2E_PROGRAM");
    return other != nullptr && *other != '\0' ? fs::path(other) : fs::path(VARDEX_EXE);
}

class EndToEnd : public ::testing::Test {
protected:
    TempFolder dir{"vardex-e2e"};
    fs::path exe;
    fs::path configPath;

    void SetUp() override {
        // The folder is also the program's runtime folder, which only its user may enter.
        fs::permissions(dir.path(), fs::perms::owner_all);
        exe = dir / "vardex";
        fs::copy_file(programUnderTest(), exe);
        fs::permissions(exe, fs::perms::owner_all);
        configPath = configPathBeside(exe.string());
        if (configPath.is_relative()) {
            configPath = dir / configPath;
        }
    }

    // A copy of sleep under a name of its own: a process the rules can find by that name. The
    // name ends in this test's process identifier, so that runs of the suite side by side never
    // see each other's processes; it stays within the 15 bytes the kernel keeps of a name.
    fs::path sleeper(const std::string& name) const {
        const fs::path path = dir / unique(name);
        fs::copy_file("/bin/sleep", path);
        return path;
    }

    static std::string unique(const std::string& name) { return name + std::to_string(::getpid()); }

    std::vector<std::string> environment(bool withDisplay = true) const {
        std::vector<std::string> env = {
            "PATH=/usr/bin:/bin",
            "HOME=" + dir.path().string(),
            "XDG_RUNTIME_DIR=" + dir.path().string(),
            "XDG_CONFIG_HOME=" + (dir / "xdg").string(),
        };
        if (withDisplay) {
            env.push_back("QT_QPA_PLATFORM=offscreen");
        }
        for (const char* pass : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (const char* value = std::getenv(pass)) {
                env.push_back(std::string(pass) + "=" + value);
            }
        }
        return env;
    }

    void writeConfig(const TaskTable& table, std::int32_t interval) const {
        ASSERT_TRUE(ConfigFile(configPath.string()).saveConfig(table, interval));
    }

    // Runs the program to its end; its wait status, or -1 when it did not end in time.
    int runToEnd(const std::vector<std::string>& arguments, bool withDisplay,
                 const fs::path& output) const {
        Child child;
        if (!child.spawn(exe, arguments, environment(withDisplay), output)) {
            return -1;
        }
        if (!waitFor([&] { return child.ended(); }, 20000ms, 50ms)) {
            return -1;
        }
        return child.status();
    }
};

}  // namespace vardex::testing
