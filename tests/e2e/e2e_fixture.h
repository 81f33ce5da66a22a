#pragma once

// The built program run as a user runs it: in a folder of its own with its own configuration
// file, against real processes. What differs between the platforms (starting and ending
// processes, where the programs are, the environment) is in e2e_fixture_linux.cpp and
// e2e_fixture_win.cpp.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/config_file.h"
#include "core/task.h"
#include "platform/paths.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace vardex::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A program the test started; ended when the object goes.
class Child {
public:
    Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    // `environment` is the child's whole environment ("NAME=value") on Linux; on Windows it is
    // set on top of the test's own, which the system's programs need. Output goes to `output`
    // (both streams) when given.
    bool spawn(const fs::path& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, const fs::path& output = {});

    // True once the child has ended; how it ended is kept.
    bool ended();
    // The code it ended with, once it has ended by itself.
    std::optional<int> exitCode() const;
    // Whether it was ended the way the program ends a process: SIGKILL on Linux (the test's
    // own ends send SIGTERM); on Windows TerminateProcess with exit code 0 (the test's own ends
    // pass 1, and a sleeper never returns while it sleeps).
    bool endedByTheProgram() const;

    // Ends it as a user would, and waits for it.
    void stop();
    // Ends it at once, as a crash would, and waits for it.
    void kill();

private:
    struct Process;
    std::unique_ptr<Process> m_process;
};

// Where the platform keeps what the tests need.
fs::path builtProgram();
fs::path sleeperProgram();
// A program's file name for the rules: on Windows with ".exe".
std::string programName(const std::string& stem);
// The environment that keeps everything of the program inside `folder`.
std::vector<std::string> isolatedEnvironment(const fs::path& folder, bool withDisplay);

class EndToEnd : public ::testing::Test {
protected:
    TempFolder dir{"vardex-e2e"};
    fs::path exe;
    fs::path configPath;

    void SetUp() override {
        // The folder is also the program's runtime folder, which only its user may enter.
        fs::permissions(dir.path(), fs::perms::owner_all);
        exe = dir / builtProgram().filename();
        fs::copy_file(builtProgram(), exe);
        fs::permissions(exe, fs::perms::owner_all);
        configPath = pathFromUtf8(configPathBeside(utf8Of(exe)));
    }

    // A copy of the sleeper in `folder` under a name of this run's own that starts with `stem`:
    // a process the rules find by that name, and that no other run of the tests has.
    fs::path sleeper(const std::string& stem, const fs::path& folder = {}) const {
        const fs::path path =
            (folder.empty() ? dir.path() : folder) / pathFromUtf8(programName(stem + m_unique));
        fs::copy_file(sleeperProgram(), path);
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }

    // The working folder that a sleeper started with VARDEX_SLEEPER_REPORT wrote; empty until
    // one of them has.
    static fs::path startedIn(const fs::path& program) {
        const std::string prefix = utf8Of(program.filename()) + ".";
        for (const auto& entry : fs::directory_iterator(program.parent_path())) {
            const std::string name = utf8Of(entry.path().filename());
            if (name.starts_with(prefix) && name.ends_with(".cwd")) {
                return pathFromUtf8(readFile(entry.path()));
            }
        }
        return {};
    }

    std::vector<std::string> environment(bool withDisplay = true) const {
        return isolatedEnvironment(dir.path(), withDisplay);
    }

    void writeConfig(const TaskTable& table, std::int32_t interval) const {
        ASSERT_TRUE(ConfigFile(utf8Of(configPath)).saveConfig(table, interval));
    }

    // What the program wrote, with the line ends of Windows' text streams read as "\n".
    static std::string output(const fs::path& file) {
        std::string text = readFile(file);
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) {
            text.erase(at, 1);
        }
        return text;
    }

    // Runs the program to its end; its exit code, or nothing when it did not end by itself in
    // time.
    std::optional<int> runToEnd(const std::vector<std::string>& arguments, bool withDisplay,
                                const fs::path& log) const {
        Child child;
        if (!child.spawn(exe, arguments, environment(withDisplay), log) ||
            !waitFor([&] { return child.ended(); }, 20000ms, 50ms)) {
            return std::nullopt;
        }
        return child.exitCode();
    }

private:
    // Digits enough to set runs apart, few enough to keep Linux's 15-byte names whole.
    std::string m_unique = std::to_string(std::random_device{}() % 10000);
};

}  // namespace vardex::testing
