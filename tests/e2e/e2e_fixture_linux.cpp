#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "e2e_fixture.h"

namespace vardex::testing {

struct Child::Process {
    pid_t pid = 0;
    int status = 0;
    bool waited = false;
};

Child::Child() : m_process(std::make_unique<Process>()) {}

Child::~Child() {
    stop();
}

bool Child::spawn(const fs::path& program, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment, const fs::path& output) {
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
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    const int error =
        posix_spawn(&m_process->pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        m_process->pid = 0;
    }
    m_process->waited = false;
    return error == 0;
}

bool Child::ended() {
    if (m_process->pid == 0) {
        return true;
    }
    if (::waitpid(m_process->pid, &m_process->status, WNOHANG) == m_process->pid) {
        m_process->pid = 0;
        m_process->waited = true;
        return true;
    }
    return false;
}

std::optional<int> Child::exitCode() const {
    if (!m_process->waited || !WIFEXITED(m_process->status)) {
        return std::nullopt;
    }
    return WEXITSTATUS(m_process->status);
}

bool Child::endedByTheProgram() const {
    return m_process->waited && WIFSIGNALED(m_process->status) &&
           WTERMSIG(m_process->status) == SIGKILL;
}

void Child::stop() {
    if (m_process->pid != 0) {
        ::kill(m_process->pid, SIGTERM);
        if (!waitFor([&] { return ended(); }, 5000ms, 50ms)) {
            kill();
        }
    }
}

void Child::kill() {
    if (m_process->pid != 0) {
        ::kill(m_process->pid, SIGKILL);
        ::waitpid(m_process->pid, &m_process->status, 0);
        m_process->pid = 0;
        m_process->waited = true;
    }
}

fs::path builtProgram() {
    return VARDEX_EXE;
}

fs::path sleeperProgram() {
    return VARDEX_TEST_SLEEPER;
}

std::string programName(const std::string& stem) {
    return stem;
}

std::vector<std::string> isolatedEnvironment(const fs::path& folder, bool withDisplay) {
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
