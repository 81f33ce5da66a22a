#pragma once

// The end-to-end tests' platform on Linux: processes started by posix_spawn (or fork, to run as
// another user) and ended by signals; the programs where the build put them.

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/wait.h"

namespace vardex::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A program the test started; ended when the object goes.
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
    // The code it ended with, once it has ended by itself.
    std::optional<int> exitCode() const {
        return m_pid == 0 && WIFEXITED(m_status) ? std::optional<int>(WEXITSTATUS(m_status))
                                                 : std::nullopt;
    }
    // Whether it was ended the way the program ends a process: SIGKILL (the test's own stop
    // sends SIGTERM).
    bool endedByTheProgram() const {
        return m_pid == 0 && WIFSIGNALED(m_status) && WTERMSIG(m_status) == SIGKILL;
    }

    // Ends it as a user would, and waits for it.
    void stop() {
        if (m_pid != 0) {
            ::kill(m_pid, SIGTERM);
            if (!waitFor([&] { return ended(); }, 5000ms, 50ms)) {
                kill();
            }
        }
    }
    // Ends it at once, as a crash would, and waits for it.
    void kill() {
        if (m_pid != 0) {
            ::kill(m_pid, SIGKILL);
            waitpid(m_pid, &m_status, 0);
            m_pid = 0;
        }
    }

private:
    pid_t m_pid = 0;
    int m_status = 0;
};

inline fs::path builtProgram() {
    return VARDEX_EXE;
}

inline fs::path sleeperProgram() {
    return VARDEX_TEST_SLEEPER;
}

// A program's file name as the rules name its processes.
inline std::string programName(const std::string& stem) {
    return stem;
}

inline std::string processIdText() {
    return std::to_string(::getpid());
}

// The environment that keeps everything of the program inside `folder`, which is also its
// runtime folder.
inline std::vector<std::string> isolatedEnvironment(const fs::path& folder, bool withDisplay) {
    std::vector<std::string> env = {
        "PATH=/usr/bin:/bin",
        "HOME=" + folder.string(),
        "XDG_RUNTIME_DIR=" + folder.string(),
        "XDG_CONFIG_HOME=" + (folder / "xdg").string(),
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

}  // namespace vardex::testing
