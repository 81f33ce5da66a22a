// The built program run as a user runs it: in a folder of its own with its own configuration
// file, against real processes.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/config_file.h"
#include "core/task.h"

namespace vardex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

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
            if (!waitFor([&] { return ended(); }, 5000ms)) {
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

class EndToEnd : public ::testing::Test {
protected:
    fs::path dir;
    fs::path exe;
    fs::path configPath;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vardex-e2e-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        exe = dir / "vardex";
        fs::copy_file(VARDEX_EXE, exe);
        fs::permissions(exe, fs::perms::owner_all);
        configPath = configPathBeside(exe.string());
        if (configPath.is_relative()) {
            configPath = dir / configPath;
        }
    }

    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // A copy of sleep under another name: a process the rules can find by that name.
    fs::path sleeper(const char* name) const {
        const fs::path path = dir / name;
        fs::copy_file("/bin/sleep", path);
        return path;
    }

    std::vector<std::string> environment(bool withDisplay = true) const {
        std::vector<std::string> env = {
            "PATH=/usr/bin:/bin",
            "HOME=" + dir.string(),
            "XDG_RUNTIME_DIR=" + dir.string(),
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
        if (!waitFor([&] { return child.ended(); }, 20000ms)) {
            return -1;
        }
        return child.status();
    }
};

TEST_F(EndToEnd, RuleEndsAndStartsItsTargetsWhenTheTriggerRuns) {
    const fs::path trigger = sleeper("vdxtrigger");
    const fs::path victim = sleeper("vdxvictim");
    const fs::path started = dir / "started.txt";
    const fs::path starter = dir / "vdxstarter";
    {
        std::ofstream script(starter);
        script << "#!/bin/sh\necho started > '" << started.string() << "'\n";
    }
    fs::permissions(starter, fs::perms::owner_all);

    TaskTable table;
    Task task;
    task.enabled = true;
    task.conditions = {Condition{ConditionJoin::Or, "vdxtrigger", ProcessPresence::Exists, ""}};
    task.actions = {Action{"vdxvictim", "", ActionKind::End, ""},
                    Action{"vdxstarter", dir.string(), ActionKind::Start, ""}};
    table.append(task);
    writeConfig(table, 100);
    const std::string configBefore = readFile(configPath);

    Child victimProcess;
    ASSERT_TRUE(victimProcess.spawn(victim, {"60"}, environment()));
    Child program;
    ASSERT_TRUE(program.spawn(exe, {"-autorun"}, environment(), dir / "vardex.log"));

    // Before the trigger runs, the rule does not hold: the victim lives on.
    std::this_thread::sleep_for(1500ms);
    ASSERT_FALSE(program.ended()) << readFile(dir / "vardex.log");
    EXPECT_FALSE(victimProcess.ended());
    EXPECT_FALSE(fs::exists(started));

    Child triggerProcess;
    ASSERT_TRUE(triggerProcess.spawn(trigger, {"60"}, environment()));
    ASSERT_TRUE(waitFor([&] { return victimProcess.ended(); }, 15000ms))
        << readFile(dir / "vardex.log");
    EXPECT_TRUE(WIFSIGNALED(victimProcess.status()));
    EXPECT_EQ(WTERMSIG(victimProcess.status()), SIGKILL);
    ASSERT_TRUE(waitFor([&] { return fs::exists(started); }, 15000ms));

    // A hidden second start on the same configuration leaves at once and changes nothing; a
    // plain one asks the running program to show its window, then leaves.
    EXPECT_EQ(runToEnd({"-autorun"}, true, dir / "second.log"), 0) << readFile(dir / "second.log");
    EXPECT_EQ(runToEnd({}, true, dir / "third.log"), 0) << readFile(dir / "third.log");
    EXPECT_FALSE(program.ended());

    // Monitoring never writes the configuration file.
    EXPECT_EQ(readFile(configPath), configBefore);
}

TEST_F(EndToEnd, WithoutADisplayItRunsHiddenAndSaysSo) {
    writeConfig(TaskTable{}, 5000);
    Child program;
    ASSERT_TRUE(program.spawn(exe, {}, environment(false), dir / "vardex.log"));
    std::this_thread::sleep_for(2000ms);
    ASSERT_FALSE(program.ended()) << readFile(dir / "vardex.log");
    program.stop();
    // One line, and nothing else on the way.
    const std::string log = readFile(dir / "vardex.log");
    EXPECT_EQ(log,
              "vardex: no display (DISPLAY and WAYLAND_DISPLAY are unset); running hidden, "
              "monitoring continues\n");
}

TEST_F(EndToEnd, HelpAndVersionPrintAndEnd) {
    for (const char* option : {"--help", "--version"}) {
        const fs::path output = dir / "out.txt";
        EXPECT_EQ(runToEnd({option}, false, output), 0) << option;
        const std::string text = readFile(output);
        EXPECT_NE(text.find(std::string(option) == "--help" ? "Usage: vardex" : "vardex 2.2"),
                  std::string::npos)
            << text;
    }
}

TEST_F(EndToEnd, AProgramThatWasKilledLeavesNoClaimBehind) {
    writeConfig(TaskTable{}, 5000);
    {
        Child first;
        ASSERT_TRUE(first.spawn(exe, {"-autorun"}, environment(), dir / "first.log"));
        std::this_thread::sleep_for(1500ms);
        ASSERT_FALSE(first.ended());
        kill(first.pid(), SIGKILL);
        ASSERT_TRUE(waitFor([&] { return first.ended(); }, 5000ms));
    }
    Child next;
    ASSERT_TRUE(next.spawn(exe, {"-autorun"}, environment(), dir / "next.log"));
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(next.ended()) << readFile(dir / "next.log");
}

}  // namespace
}  // namespace vardex
