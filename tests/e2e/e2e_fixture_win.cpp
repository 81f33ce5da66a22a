#include <windows.h>

#include "e2e_fixture.h"
#include "support/child_process_win.h"

namespace vardex::testing {

namespace {

// What the program's End passes to TerminateProcess, and what the test's own ends pass.
constexpr std::uint32_t kEndedByTheProgram = 0;

std::string quoted(const std::string& argument) {
    return argument.find_first_of(" \t\"") == std::string::npos ? argument : "\"" + argument + "\"";
}

}  // namespace

struct Child::Process {
    ChildProcess process;
    std::optional<std::uint32_t> exitCode;
};

Child::Child() : m_process(std::make_unique<Process>()) {}

Child::~Child() {
    stop();
}

bool Child::spawn(const fs::path& program, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment, const fs::path& output) {
    std::string commandLine = quoted(utf8Of(program));
    for (const std::string& argument : arguments) {
        commandLine += " " + quoted(argument);
    }
    m_process->exitCode.reset();
    return m_process->process.start(program, commandLine, output, environment);
}

bool Child::ended() {
    if (m_process->process.pid() == 0) {
        return true;
    }
    if (m_process->process.running()) {
        return false;
    }
    m_process->exitCode = m_process->process.exitCode();
    m_process->process = ChildProcess();
    return true;
}

std::optional<int> Child::exitCode() const {
    if (!m_process->exitCode) {
        return std::nullopt;
    }
    return static_cast<int>(*m_process->exitCode);
}

bool Child::endedByTheProgram() const {
    return m_process->exitCode == kEndedByTheProgram;
}

void Child::stop() {
    if (!ended()) {
        m_process->process.terminate();
    }
}

void Child::kill() {
    stop();
}

// Both lie beside the test program (sleeperProgram() is the shared fixture's).
fs::path builtProgram() {
    return testProgram(L"vardex.exe");
}

std::string programName(const std::string& stem) {
    return stem + ".exe";
}

std::vector<std::string> isolatedEnvironment(const fs::path& folder, bool) {
    // The per-user folder; the claim and the channel are the system's objects, per user.
    return {"APPDATA=" + utf8Of(folder / "appdata")};
}

}  // namespace vardex::testing
