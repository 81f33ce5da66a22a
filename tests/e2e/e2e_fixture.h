#pragma once

// The built program run as a user runs it: in a folder of its own with its own configuration
// file, against real processes. What differs between the platforms (starting and ending
// processes, where the programs are, the environment) is in e2e_platform.h, one in linux/ and
// one in win/.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/config_file.h"
#include "core/task.h"
#include "e2e_platform.h"
#include "platform/paths.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace vardex::testing {

// The program built with the tests, or another build of it named by VARDEX_E2E_PROGRAM (an
// older one, to see which of these tests it fails).
inline fs::path programUnderTest() {
    const char* other = std::getenv("VARDEX_E2E_PROGRAM");
    return other != nullptr && *other != '\0' ? fs::path(other) : builtProgram();
}

class EndToEnd : public ::testing::Test {
protected:
    TempFolder dir{"vardex-e2e"};
    fs::path exe;
    fs::path configPath;

    void SetUp() override {
        // The folder is also the program's runtime folder, which only its user may enter.
        fs::permissions(dir.path(), fs::perms::owner_all);
        exe = dir / builtProgram().filename();
        fs::copy_file(programUnderTest(), exe);
        fs::permissions(exe, fs::perms::owner_all);
        configPath = pathFromUtf8(configPathBeside(utf8Of(exe)));
    }

    // The name with this test's process identifier at its end, so that runs of the suite side
    // by side never see each other's processes; short stems keep it within the 15 bytes the
    // Linux kernel keeps of a name.
    static std::string unique(const std::string& name) { return name + processIdText(); }

    // A copy of the sleeper in `folder` (the test's own when empty), named `stem` made unique:
    // a process the rules find by that name.
    fs::path sleeper(const std::string& stem, const fs::path& folder = {}) const {
        const fs::path path =
            (folder.empty() ? dir.path() : folder) / pathFromUtf8(programName(unique(stem)));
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

    // What the program wrote into `file`, with the line ends of Windows' text streams read as
    // "\n".
    static std::string printed(const fs::path& file) {
        std::string text = readFile(file);
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) {
            text.erase(at, 1);
        }
        return text;
    }

    // Runs the program to its end; its exit code, or nothing when it did not end by itself in
    // time.
    std::optional<int> runToEnd(const std::vector<std::string>& arguments, bool withDisplay,
                                const fs::path& output) const {
        Child child;
        if (!child.spawn(exe, arguments, environment(withDisplay), output) ||
            !waitFor([&] { return child.ended(); }, 20000ms, 50ms)) {
            return std::nullopt;
        }
        return child.exitCode();
    }
};

}  // namespace vardex::testing
