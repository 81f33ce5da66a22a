// Process platform on Linux: the process list from /proc, starts through fork/exec, ends through
// pidfds.

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "platform/account_linux.h"
#include "platform/paths.h"
#include "platform/proc_files_linux.h"
#include "platform/process.h"
#include "platform/process_program_linux.h"
#include "platform/report.h"
#include "platform/unique_fd_linux.h"
#include "platform/user_environment_linux.h"

extern char** environ;

namespace vardex {
namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The whole name of a process whose kernel name was cut at 15 bytes, read from the process's own
// folder only after checking that the folder still belongs to the process whose stat line gave
// the short name.
std::string fullNameOf(int procFd, std::string_view pidText, const StatFields& stat) {
    std::string comm(stat.comm);
    const std::string dirName(pidText);
    UniqueFd dir(::openat(procFd, dirName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) {
        return comm;
    }
    char buf[1024];
    const std::size_t n = readSmallFile(dir.get(), "stat", buf, sizeof buf);
    const auto again = parseStat(std::string_view(buf, n));
    if (!again || again->startTime != stat.startTime) {
        return comm;
    }
    return wholeProcessName(dir.get(), comm);
}

// Whether a kernel name belongs to an executable name as the enumeration made it: the same, or its
// first 15 bytes when the whole name was looked up elsewhere.
bool showsName(std::string_view comm, std::string_view exeName) {
    return comm == exeName || (comm.size() == kCommLength && startsWith(exeName, comm));
}

bool parsePid(const char* text, std::int32_t& pid) {
    const char* end = text + std::strlen(text);
    const auto r = std::from_chars(text, end, pid);
    return r.ec == std::errc() && r.ptr == end && pid > 0;
}

// What a start needs, prepared before fork: after it only async-signal-safe calls are made.
struct StartPlan {
    std::string path;
    std::string workDir;
    bool dropRights = false;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    std::vector<std::string> envStorage;
    std::vector<char*> envp;
};

// What the children tell the tool through the report pipe: the program's identifier once it has
// been forked, or the step that failed and its errno.
enum class ChildStep : int { Forked, Fork, Rights, Folder, Exec };
struct ChildReport {
    ChildStep step;
    int value;  // the identifier after Forked, else the errno
};

void writeReport(int fd, ChildStep step, int value) {
    const ChildReport report{step, value};
    // Smaller than PIPE_BUF, so the write is atomic.
    while (::write(fd, &report, sizeof report) < 0 && errno == EINTR) {
    }
}

[[noreturn]] void failChild(int reportFd, ChildStep step) {
    writeReport(reportFd, step, errno);
    ::_exit(127);
}

[[noreturn]] void execChild(const StartPlan& plan, int reportFd) {
    sigset_t all;
    sigemptyset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) {
        ::signal(sig, SIG_DFL);
    }
    const int devNull = ::open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        if (devNull > 2) {
            ::close(devNull);
        }
    }
    // Nothing of the tool's own (sockets, the configuration file) leaks into the program.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    if (plan.dropRights && (::setgroups(plan.groups.size(), plan.groups.data()) != 0 ||
                            ::setgid(plan.gid) != 0 || ::setuid(plan.uid) != 0)) {
        failChild(reportFd, ChildStep::Rights);
    }
    if (!plan.workDir.empty() && ::chdir(plan.workDir.c_str()) != 0) {
        failChild(reportFd, ChildStep::Folder);
    }
    char* const argv[] = {const_cast<char*>(plan.path.c_str()), nullptr};
    ::execve(plan.path.c_str(), argv, plan.envp.empty() ? environ : plan.envp.data());
    failChild(reportFd, ChildStep::Exec);
}

std::string errnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// Why a start that failed in a child failed, for the report.
std::string childFailure(const StartPlan& plan, const ChildReport& report) {
    switch (report.step) {
        case ChildStep::Fork:
            return "fork: " + errnoText(report.value);
        case ChildStep::Rights:
            return "taking the rights of user " + std::to_string(plan.uid) + ": " +
                   errnoText(report.value);
        case ChildStep::Folder:
            return "working folder " + plan.workDir + ": " + errnoText(report.value);
        default:
            return errnoText(report.value);
    }
}

// A rule whose program is missing is tried again on every change of the process list; telling
// that without two forks keeps such a rule cheap. The exec stays the final word on the rest.
// Empty when the start is worth trying, else why not.
std::string whyNotStartable(const StartPlan& plan) {
    struct stat st;
    if (::stat(plan.path.c_str(), &st) != 0) {
        return errnoText(errno);
    }
    if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0) {
        return "not an executable file";
    }
    if (plan.workDir.empty()) {
        return std::string();
    }
    if (::stat(plan.workDir.c_str(), &st) != 0) {
        return "working folder " + plan.workDir + ": " + errnoText(errno);
    }
    return S_ISDIR(st.st_mode) ? std::string()
                               : "working folder " + plan.workDir + ": not a folder";
}

std::int32_t failedStart(const StartPlan& plan, std::string_view reason) {
    reportFailure("cannot start " + plan.path, reason);
    return 0;
}

// Starts the program detached: an intermediate child starts it in a new session and exits at
// once, so the program outlives the tool and is reaped by the system, never left as our zombie.
// A close-on-exec pipe tells whether the exec itself succeeded.
std::int32_t launch(const StartPlan& plan) {
    if (const std::string reason = whyNotStartable(plan); !reason.empty()) {
        return failedStart(plan, reason);
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return failedStart(plan, "pipe: " + errnoText(errno));
    }
    UniqueFd readEnd(fds[0]);
    UniqueFd writeEnd(fds[1]);
    const pid_t middle = ::fork();
    if (middle < 0) {
        return failedStart(plan, "fork: " + errnoText(errno));
    }
    if (middle == 0) {
        ::setsid();
        const pid_t child = ::fork();
        if (child == 0) {
            execChild(plan, writeEnd.get());
        }
        writeReport(writeEnd.get(), child > 0 ? ChildStep::Forked : ChildStep::Fork,
                    child > 0 ? child : errno);
        ::_exit(0);
    }
    writeEnd.reset();
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    std::int32_t pid = 0;
    std::optional<ChildReport> failure;
    ChildReport report{};
    for (;;) {
        const ssize_t n = ::read(readEnd.get(), &report, sizeof report);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n != static_cast<ssize_t>(sizeof report)) {
            break;  // end of file: the program was executed (or everything has gone)
        }
        if (report.step == ChildStep::Forked) {
            pid = report.value;
        } else {
            failure = report;
        }
    }
    return failure ? failedStart(plan, childFailure(plan, *failure)) : pid;
}

// The desktop user behind a tool that runs as root: who ran sudo or pkexec, else the owner of the
// login session. Empty when no such user can be told.
std::optional<uid_t> desktopUser() {
    for (const char* var : {"SUDO_UID", "PKEXEC_UID"}) {
        const char* value = std::getenv(var);
        std::uint32_t uid = 0;
        if (value && *value) {
            const char* end = value + std::strlen(value);
            const auto r = std::from_chars(value, end, uid);
            if (r.ec == std::errc() && r.ptr == end) {
                return static_cast<uid_t>(uid);
            }
        }
    }
    char buf[32];
    const std::size_t n = readSmallFile(AT_FDCWD, "/proc/self/loginuid", buf, sizeof buf - 1);
    buf[n] = '\0';
    std::uint32_t uid = 0;
    const auto r = std::from_chars(buf, buf + n, uid);
    if (r.ec == std::errc() && uid != 4294967295u) {
        return static_cast<uid_t>(uid);
    }
    return std::nullopt;
}

bool prepareDropTo(uid_t uid, StartPlan& plan) {
    const auto account = accountOf(uid);
    if (!account) {
        return false;
    }
    plan.dropRights = true;
    plan.uid = account->uid;
    plan.gid = account->gid;
    int count = 64;
    plan.groups.resize(count);
    if (::getgrouplist(account->name.c_str(), account->gid, plan.groups.data(), &count) < 0) {
        plan.groups.resize(count);
        ::getgrouplist(account->name.c_str(), account->gid, plan.groups.data(), &count);
    }
    plan.groups.resize(count);
    // The program sees the user's own home, name and session, and nothing of root's.
    std::vector<std::string> toolEnvironment;
    for (char** e = environ; e && *e; ++e) {
        toolEnvironment.emplace_back(*e);
    }
    std::vector<std::string> toolPlaces = {"/run/user/" + std::to_string(::geteuid())};
    if (const auto tool = accountOf(::geteuid())) {
        toolPlaces.push_back(tool->home);
    }
    for (const char* variable : {"HOME", "XDG_RUNTIME_DIR"}) {
        if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
            toolPlaces.emplace_back(value);
        }
    }
    plan.envStorage = environmentForUser(toolEnvironment, sessionOf(*account), toolPlaces);
    for (std::string& s : plan.envStorage) {
        plan.envp.push_back(s.data());
    }
    plan.envp.push_back(nullptr);
    return true;
}

// A relative program path names a file in the tool's current folder. The child changes into the
// working folder before it executes the program, so such a path is made absolute first.
StartPlan planFor(const std::string& path, const std::string& workDir) {
    StartPlan plan;
    plan.path = path;
    plan.workDir = workDir;
    if (!workDir.empty() && !path.empty() && path.front() != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd) != nullptr) {
            plan.path = joinFolderAndName(cwd, path);
        }
    }
    return plan;
}

class LinuxProcessPlatform final : public ProcessPlatform {
public:
    LinuxProcessPlatform() : m_procFd(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

    std::vector<ProcessInfo> enumerateProcesses() override {
        std::vector<ProcessInfo> list;
        if (!m_procFd.valid()) {
            return list;
        }
        const int dirFd = ::dup(m_procFd.get());
        DIR* dir = dirFd >= 0 ? ::fdopendir(dirFd) : nullptr;
        if (!dir) {
            if (dirFd >= 0) {
                ::close(dirFd);
            }
            return list;
        }
        // The duplicate shares its read position with m_procFd: start from the top each time.
        ::rewinddir(dir);
        list.reserve(m_lastCount + 16);
        ++m_pass;
        char path[32];
        char buf[1024];
        while (const dirent* entry = ::readdir(dir)) {
            std::int32_t pid = 0;
            if (entry->d_name[0] < '1' || entry->d_name[0] > '9' || !parsePid(entry->d_name, pid)) {
                continue;
            }
            const int len = std::snprintf(path, sizeof path, "%s/stat", entry->d_name);
            if (len <= 0 || static_cast<std::size_t>(len) >= sizeof path) {
                continue;
            }
            const std::size_t n = readSmallFile(m_procFd.get(), path, buf, sizeof buf);
            const auto stat = parseStat(std::string_view(buf, n));
            if (!stat) {
                continue;  // ended while we looked
            }
            ProcessInfo info;
            info.processId = pid;
            info.startTime = stat->startTime;
            info.zombie = stat->zombie();
            info.kernelThread = stat->kernelThread();
            if (stat->comm.size() == kCommLength && !info.zombie && !info.kernelThread) {
                info.exeName = longName(pid, entry->d_name, *stat);
            } else {
                info.exeName.assign(stat->comm);
            }
            list.push_back(std::move(info));
        }
        ::closedir(dir);
        m_lastCount = list.size();
        std::erase_if(m_longNames, [&](const auto& item) { return item.second.seen != m_pass; });
        return list;
    }

    std::int32_t startProcess(const std::string& path, const std::string& workDir) override {
        StartPlan plan = planFor(path, workDir);
        return launch(plan);
    }

    bool startProcessUnprivileged(const std::string& path, const std::string& workDir) override {
        StartPlan plan = planFor(path, workDir);
        if (::geteuid() == 0) {
            // Never fall back to starting with root's rights: when the desktop user cannot be
            // told, the start fails.
            const auto uid = desktopUser();
            if (!uid) {
                return failedStart(plan, "the desktop user whose rights it should have is unknown");
            }
            if (*uid != 0 && !prepareDropTo(*uid, plan)) {
                return failedStart(plan, "no account for user " + std::to_string(*uid));
            }
        }
        return launch(plan) != 0;
    }

    bool terminateProcess(const ProcessInfo& target) override {
        if (target.processId <= 0) {
            return false;
        }
        UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, target.processId, 0)));
        if (!pidfd.valid() && errno != ENOSYS) {
            return false;
        }
        // With the pidfd held, the identifier can no longer pass to another process; check that
        // it still names the process that was looked up.
        if (!stillSameProcess(target)) {
            return false;
        }
        if (pidfd.valid()) {
            return ::syscall(SYS_pidfd_send_signal, pidfd.get(), SIGKILL, nullptr, 0) == 0;
        }
        return ::kill(target.processId, SIGKILL) == 0;
    }

    std::string imagePath(std::int32_t processId) override {
        if (processId <= 0) {
            return {};
        }
        const std::string dirName = std::to_string(processId);
        UniqueFd dir(::openat(m_procFd.get(), dirName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        char buf[1024];
        const std::size_t n = dir.valid() ? readSmallFile(dir.get(), "stat", buf, sizeof buf) : 0;
        const auto stat = parseStat(std::string_view(buf, n));
        return stat ? programPathOf(dir.get(), stat->comm) : std::string();
    }

private:
    struct LongName {
        std::uint64_t startTime;
        std::string comm;
        std::string fullName;
        std::uint64_t seen;  // the enumeration that last met it; older entries are dropped
    };

    // Resolving a cut name reads two more files; a process keeps its name until it executes
    // another program, which changes its kernel name too, so the answer is kept while the same
    // process (identifier and start time) shows the same kernel name.
    const std::string& longName(std::int32_t pid, const char* pidText, const StatFields& stat) {
        LongName& cached = m_longNames[pid];
        if (cached.seen == 0 || cached.startTime != stat.startTime || cached.comm != stat.comm) {
            cached.startTime = stat.startTime;
            cached.comm.assign(stat.comm);
            cached.fullName = fullNameOf(m_procFd.get(), pidText, stat);
        }
        cached.seen = m_pass;
        return cached.fullName;
    }

    // The identifier with the same start time is the same process; that it still shows the kernel
    // name the lookup saw means it has not executed another program since.
    bool stillSameProcess(const ProcessInfo& target) {
        char path[32];
        std::snprintf(path, sizeof path, "%d/stat", target.processId);
        char buf[1024];
        const std::size_t n = readSmallFile(m_procFd.get(), path, buf, sizeof buf);
        const auto stat = parseStat(std::string_view(buf, n));
        return stat && stat->startTime == target.startTime && stat->state != 'Z' &&
               stat->state != 'X' && showsName(stat->comm, target.exeName);
    }

    UniqueFd m_procFd;
    std::size_t m_lastCount = 0;
    std::unordered_map<std::int32_t, LongName> m_longNames;
    std::uint64_t m_pass = 0;
};

}  // namespace

std::unique_ptr<ProcessPlatform> createSystemProcessPlatform() {
    return std::make_unique<LinuxProcessPlatform>();
}

}  // namespace vardex
