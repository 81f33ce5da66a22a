#include "platform/console.h"

#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/report.h"
#include "platform/unique_fd_linux.h"

extern char** environ;

namespace vardex {
namespace {

using std::chrono::steady_clock;

// Between two looks at the pipe. Short, so that the pump runs often enough for a smooth window;
// the poll returns at once when output arrives, so the pipe never waits for this.
constexpr int kPassWaitMs = 1;
// After a kill at the time limit, how long to wait for the child to be reaped.
constexpr auto kReapAfterKill = std::chrono::milliseconds(2000);

// The started interpreter. Until it has been reaped, leaving the scope kills its whole process
// group and reaps it, so no path out of the runner (time limit, a pump that throws) leaves a
// running command or a zombie behind.
class Child {
public:
    explicit Child(pid_t pid) : m_pid(pid) {}
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (!m_reaped) {
            killAndReap();
        }
    }

    // True once the child has ended. A child that someone else reaped (a SIGCHLD handler that
    // waits for any child, or SIGCHLD ignored) reports ECHILD and has ended as well.
    bool hasEnded() {
        if (m_reaped) {
            return true;
        }
        int status = 0;
        pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid && WIFEXITED(status)) {
            m_exitCode = WEXITSTATUS(status);
        }
        if (r == m_pid || (r < 0 && errno == ECHILD)) {
            m_reaped = true;
        }
        return m_reaped;
    }

    // Known once the child has ended by itself and was reaped here.
    std::optional<int> exitCode() const { return m_exitCode; }

    void killAndReap() {
        if (m_reaped) {
            return;
        }
        // The child leads its own process group, so this also ends what the command started.
        ::kill(-m_pid, SIGKILL);
        const auto giveUp = steady_clock::now() + kReapAfterKill;
        while (!hasEnded() && steady_clock::now() < giveUp) {
            ::poll(nullptr, 0, kPassWaitMs);
        }
    }

private:
    pid_t m_pid;
    bool m_reaped = false;
    std::optional<int> m_exitCode;
};

// Reads exactly the bytes waiting in the pipe as one chunk. Returns false when nothing was
// waiting.
bool readWaitingChunk(int fd, std::string& output) {
    int available = 0;
    if (::ioctl(fd, FIONREAD, &available) != 0 || available <= 0) {
        return false;
    }
    std::vector<char> buffer(static_cast<std::size_t>(available), '\0');
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got > 0) {
        appendOutputChunk(output, std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
    return true;
}

std::string interpreterOf(const ConsoleRunSettings& settings) {
    return settings.interpreter.empty() ? "/bin/sh" : settings.interpreter;
}

pid_t spawnInterpreter(const ConsoleRunSettings& settings, const std::string& commandLine,
                       int writeFd) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return -1;
    }
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }

    // No console input: a command that asks for input gets end of file instead of waiting.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, writeFd, STDERR_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Descriptors of the program that lack close-on-exec (another run's pipe among them) must
    // not keep pipes open in what the command leaves running.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif

    // Its own process group, so that the time limit can end the command with all it started;
    // default signal handling and an empty mask, whatever the program itself has set up.
    sigset_t defaults;
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    sigset_t emptyMask;
    sigemptyset(&emptyMask);
    posix_spawnattr_setflags(
        &attr,
        static_cast<short>(POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &emptyMask);

    std::string interpreter = interpreterOf(settings);
    std::string dashC = "-c";
    std::string command = commandLine;
    char* argv[] = {interpreter.data(), dashC.data(), command.data(), nullptr};

    pid_t pid = -1;
    const int rc = posix_spawn(&pid, interpreter.c_str(), &actions, &attr, argv, environ);

    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        reportFailure("cannot run " + interpreter, std::error_code(rc, std::generic_category()));
        return -1;
    }
    return pid;
}

}  // namespace

ConsoleResult runConsoleCommandForResult(std::string_view commandLine, const EventPump& pumpEvents,
                                         const ConsoleRunSettings& settings) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        reportFailure("cannot run " + interpreterOf(settings), lastSystemError());
        return {};
    }
    UniqueFd readEnd(fds[0]);
    UniqueFd writeEnd(fds[1]);
    // Only the runner's end: the command's end stays blocking, as programs expect.
    ::fcntl(readEnd.get(), F_SETFL, ::fcntl(readEnd.get(), F_GETFL) | O_NONBLOCK);

    const auto deadline = steady_clock::now() + settings.timeLimit;
    pid_t pid = spawnInterpreter(settings, std::string(commandLine), writeEnd.get());
    // Once the command and all it started have closed their copies, the pipe reports its end.
    writeEnd.reset();
    if (pid <= 0) {
        return {};
    }
    Child child(pid);

    std::string output;
    bool pipeEnded = false;
    for (;;) {
        // The child is looked at before the pipe: when it had ended by then, all it wrote is
        // already in the pipe, so an empty pipe now means that nothing of it is left. (The other
        // order loses bytes written and followed by the end between the two looks.) What the
        // command left running is not waited for.
        const bool ended = child.hasEnded();
        if (!readWaitingChunk(readEnd.get(), output) && ended) {
            break;
        }
        if (steady_clock::now() >= deadline) {
            child.killAndReap();
            readWaitingChunk(readEnd.get(), output);
            return {std::move(output), std::nullopt};
        }
        if (pumpEvents) {
            pumpEvents();
        }
        if (pipeEnded) {
            ::poll(nullptr, 0, kPassWaitMs);
        } else {
            pollfd p{readEnd.get(), POLLIN, 0};
            if (::poll(&p, 1, kPassWaitMs) > 0 && (p.revents & POLLIN) == 0 &&
                (p.revents & (POLLHUP | POLLERR)) != 0) {
                // Every writer is gone; polling the pipe would now return at once each time.
                pipeEnded = true;
            }
        }
    }
    return {std::move(output), child.exitCode()};
}

}  // namespace vardex
