#pragma once

// The end-to-end tests' platform on Windows: processes started by CreateProcessW with the test's
// environment and a few entries on top, ended by TerminateProcess; the programs beside the test
// program.

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process_win.h"
#include "support/files.h"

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

    // `environment` is set on top of the test's own, which the system's programs need. Output
    // goes to `output` (both streams) when given.
    bool spawn(const fs::path& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, const fs::path& output = {}) {
        std::string commandLine = quoted(utf8Of(program));
        for (const std::string& argument : arguments) {
            commandLine += " " + quoted(argument);
        }
        m_exitCode.reset();
        return m_process.start(program, commandLine, output, environment);
    }

    std::int32_t pid() const { return m_process.pid(); }

    // True once the child has ended; how it ended is kept.
    bool ended() {
        if (m_process.pid() == 0) {
            return true;
        }
        if (m_process.running()) {
            return false;
        }
        m_exitCode = m_process.exitCode();
        m_process = ChildProcess();
        return true;
    }
    // The code it ended with, once it has ended.
    std::optional<int> exitCode() const {
        return m_exitCode ? std::optional<int>(static_cast<int>(*m_exitCode)) : std::nullopt;
    }
    // Whether it was ended the way the program ends a process: TerminateProcess with exit code
    // 0. The test's own ends pass 1, and a sleeper never returns while it sleeps.
    bool endedByTheProgram() const { return m_exitCode == 0u; }

    // Ends it, and waits for it; the system has one way only, whether a user or a crash ends it.
    void stop() {
        if (!ended()) {
            m_process.terminate();
        }
    }
    void kill() { stop(); }

private:
    static std::string quoted(const std::string& argument) {
        return argument.find_first_of(" \t\"") == std::string::npos ? argument
                                                                    : "\"" + argument + "\"";
    }

    ChildProcess m_process;
    std::optional<std::uint32_t> m_exitCode;
};

// The program and the sleeper lie beside the test program (sleeperProgram() is the shared
// fixture's).
inline fs::path builtProgram() {
    return testProgram(L"vardex.exe");
}

// A program's file name as the rules name its processes.
inline std::string programName(const std::string& stem) {
    return stem + ".exe";
}

inline std::string processIdText() {
    return std::to_string(::GetCurrentProcessId());
}

// The environment that keeps everything of the program inside `folder`: its per-user folder.
// The claim and the channel are the system's objects, named after the configuration file.
inline std::vector<std::string> isolatedEnvironment(const fs::path& folder, bool) {
    return {"APPDATA=" + utf8Of(folder / "appdata")};
}

}  // namespace vardex::testing
