// Process events on Linux. With the right to use it, the kernel's process events connector
// reports every start, exec, change of name and end as it happens. Without it, the ends of the
// processes that matter are waited for through pidfds, and starts are found by a look for new
// process identifiers a few times a second: the kernel's last given identifier tells whether
// there is anything new at all, and only the new identifiers are read (or, after many, the list
// of /proc is compared with the last one). A process is read again while it is young, since
// launchers execute the real program and Wine sets the name just after the start.
#include <dirent.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/proc_connector_linux.h"
#include "platform/proc_files_linux.h"
#include "platform/process_event_filter.h"
#include "platform/process_events.h"
#include "platform/report.h"
#include "platform/unique_fd_linux.h"

namespace vardex {
namespace {

using SteadyClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Between two looks for new processes. The kernel may stretch a wait by the slack to serve it
// together with other timers, which saves wake-ups of an idle machine.
constexpr auto kLookEvery = 250ms;
constexpr unsigned long kLookSlackNs = 50'000'000;
// For this long after its start a process's name is read again at every look; at most this many
// young processes are followed (the rest wait for the tick).
constexpr std::int64_t kYoungMs = 2000;
constexpr std::size_t kMaxYoung = 256;
// While the kernel's events stream in (a busy machine starts dozens of processes a second), the
// source gathers them for this long rather than waking for each; the first event after a quiet
// spell wakes it at once.
constexpr auto kGatherFor = 25ms;
// Up to this many new identifiers are read one by one; beyond, /proc is listed.
constexpr std::int64_t kProbeLimit = 32;
// Processes whose ends are waited for; beyond, an end waits for the next tick.
constexpr std::size_t kMaxExitWaits = 1024;

constexpr std::uint64_t kBellTag = ~std::uint64_t{0};
constexpr std::uint64_t kConnectorTag = kBellTag - 1;

struct Seen {
    std::int32_t pid = 0;
    std::string name;
    std::uint64_t startTime = 0;
};

// A young process of another name, followed through its open name file: reading it again is one
// call, and fails once the process has gone (the file stays bound to it, whoever reuses the
// identifier).
struct Young {
    std::int32_t pid = 0;
    std::string name;
    std::int64_t youngUntil = 0;  // milliseconds since boot
    UniqueFd nameFile;
};

// The identifiers that /proc lists (processes, not their further threads), ascending.
std::vector<std::int32_t> listProcessIds(int procFd) {
    std::vector<std::int32_t> pids;
    const int dirFd = ::dup(procFd);
    DIR* dir = dirFd >= 0 ? ::fdopendir(dirFd) : nullptr;
    if (dir == nullptr) {
        if (dirFd >= 0) {
            ::close(dirFd);
        }
        return pids;
    }
    // The duplicate shares its read position with procFd: start from the top each time.
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        std::int32_t pid = 0;
        const char* end = name + std::char_traits<char>::length(name);
        if (name[0] >= '1' && name[0] <= '9' && std::from_chars(name, end, pid).ptr == end) {
            pids.push_back(pid);
        }
    }
    ::closedir(dir);
    std::sort(pids.begin(), pids.end());
    return pids;
}

// The process with this identifier as /proc shows it; nothing for a kernel thread, a zombie, a
// further thread of a process, or an identifier that names nothing.
std::optional<Seen> readProcess(int procFd, std::int32_t pid) {
    char path[32];
    std::snprintf(path, sizeof path, "%d/stat", pid);
    char buf[1024];
    const std::size_t n = readSmallFile(procFd, path, buf, sizeof buf);
    const auto stat = parseStat(std::string_view(buf, n));
    if (!stat || stat->zombie() || stat->kernelThread() || stat->extraThread()) {
        return std::nullopt;
    }
    return Seen{pid, std::string(stat->comm), stat->startTime};
}

// Milliseconds since boot, the clock of the start times in /proc.
std::int64_t bootMs() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
}

std::int64_t ticksToMs(std::uint64_t ticks) {
    static const long perSecond = ::sysconf(_SC_CLK_TCK) > 0 ? ::sysconf(_SC_CLK_TCK) : 100;
    return static_cast<std::int64_t>(ticks) * 1000 / perSecond;
}

class LinuxProcessEvents final : public ProcessEventSource {
public:
    LinuxProcessEvents(Changed changed, EventMethods methods, UniqueFd procFd, UniqueFd epoll,
                       UniqueFd bell)
        : m_changed(std::move(changed)),
          m_methods(methods),
          m_procFd(std::move(procFd)),
          m_epoll(std::move(epoll)),
          m_bell(std::move(bell)) {
        m_thread = std::thread([this] { run(); });
    }

    ~LinuxProcessEvents() override {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        ring();
        m_thread.join();
    }

    void watchNames(std::vector<std::string> names) override {
        {
            const std::lock_guard lock(m_mutex);
            m_newNames = std::move(names);
        }
        ring();
    }

    Method method() const override {
        std::unique_lock lock(m_mutex);
        m_decided.wait(lock, [this] { return m_method.has_value(); });
        return *m_method;
    }

private:
    void ring() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_bell.get(), &one, sizeof one);
    }

    void run();
    void chooseMethod();
    bool answerBell();
    void resync();
    bool readConnector();
    bool look();
    bool inspect(std::int32_t pid);
    bool recheckYoung();
    void waitForExit(std::int32_t pid);
    bool exited(std::int32_t pid);
    std::int64_t lastGivenPid() const;
    bool looking() const { return !m_connector && !m_filter.watchesNothing(); }
    void follow(const Seen& seen);
    void gatherWhileStreaming();

    const Changed m_changed;
    const EventMethods m_methods;
    const UniqueFd m_procFd;
    const UniqueFd m_epoll;
    const UniqueFd m_bell;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_decided;
    std::optional<Method> m_method;
    std::optional<std::vector<std::string>> m_newNames;
    bool m_stopping = false;

    // Only the source's own thread touches what follows.
    ProcessEventFilter m_filter{kCommLength};
    std::unique_ptr<ProcConnector> m_connector;
    std::vector<ProcConnector::Event> m_events;
    std::vector<std::int32_t> m_endedNow;
    SteadyClock::time_point m_lastRead;
    SteadyClock::time_point m_readBefore;
    // Without the connector: the processes of watched names whose ends are waited for, young
    // processes of other names, the kernel's last given identifier and the last list of /proc.
    std::unordered_map<std::int32_t, UniqueFd> m_exitWaits;
    std::vector<Young> m_young;
    UniqueFd m_lastPidFile;
    std::int64_t m_lastPid = -1;
    std::vector<std::int32_t> m_listed;
    SteadyClock::time_point m_nextLook;
    bool m_exitWaitsMissing = false;

    std::thread m_thread;
};

void LinuxProcessEvents::chooseMethod() {
    std::error_code why;
    if (m_methods == EventMethods::Best) {
        m_connector = ProcConnector::subscribe(why);
    }
    if (m_connector) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = kConnectorTag;
        if (::epoll_ctl(m_epoll.get(), EPOLL_CTL_ADD, m_connector->fd(), &event) != 0) {
            why = lastSystemError();
            m_connector.reset();
        }
    }
    if (!m_connector) {
        if (why) {
            reportFailure("no process events from the kernel",
                          why.message() + "; looking for new processes four times a second");
        }
        m_lastPidFile.reset(::open("/proc/sys/kernel/ns_last_pid", O_RDONLY | O_CLOEXEC));
        ::prctl(PR_SET_TIMERSLACK, kLookSlackNs, 0, 0, 0);
    }
    const std::lock_guard lock(m_mutex);
    m_method = m_connector ? Method::SystemEvents : Method::ExitWaitsAndLooks;
    m_decided.notify_all();
}

void LinuxProcessEvents::run() {
    chooseMethod();
    for (;;) {
        if (m_connector) {
            gatherWhileStreaming();
        }
        int timeout = -1;
        if (looking()) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(m_nextLook - SteadyClock::now());
            timeout = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
        }
        epoll_event ready[16];
        const int n = ::epoll_wait(m_epoll.get(), ready, 16, timeout);
        if (n < 0 && errno != EINTR) {
            reportFailure("process events stopped", lastSystemError());
            return;
        }
        bool matters = false;
        for (int i = 0; i < n; ++i) {
            const std::uint64_t tag = ready[i].data.u64;
            if (tag == kBellTag) {
                if (!answerBell()) {
                    return;
                }
            } else if (tag == kConnectorTag) {
                matters = readConnector() || matters;
            } else {
                matters = exited(static_cast<std::int32_t>(tag)) || matters;
            }
        }
        if (looking() && SteadyClock::now() >= m_nextLook) {
            matters = look() || matters;
            m_nextLook = SteadyClock::now() + kLookEvery;
        }
        if (matters) {
            m_changed();
        }
    }
}

bool LinuxProcessEvents::answerBell() {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(m_bell.get(), &count, sizeof count);
    std::optional<std::vector<std::string>> names;
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping) {
            return false;
        }
        names.swap(m_newNames);
    }
    if (names) {
        m_filter.setNames(std::move(*names));
        resync();
        m_nextLook = SteadyClock::now() + kLookEvery;
    }
    return true;
}

// Learns the running processes of watched names afresh: at the start, when the names change and
// after events were lost.
void LinuxProcessEvents::resync() {
    if (m_filter.watchesNothing()) {
        m_filter.resync({});
        m_exitWaits.clear();
        m_young.clear();
        return;
    }
    // Read first: whatever starts while /proc is listed gets an identifier after it.
    m_lastPid = lastGivenPid();
    m_listed = listProcessIds(m_procFd.get());
    std::vector<std::pair<std::int32_t, std::string>> running;
    std::vector<Seen> seen;
    for (const std::int32_t pid : m_listed) {
        if (auto process = readProcess(m_procFd.get(), pid)) {
            running.emplace_back(process->pid, process->name);
            seen.push_back(std::move(*process));
        }
    }
    m_filter.resync(running);
    if (m_connector) {
        m_connector->follow(m_filter.knownProcesses());
        return;
    }
    std::erase_if(m_exitWaits, [this](const auto& wait) { return !m_filter.knows(wait.first); });
    m_young.clear();
    for (const Seen& process : seen) {
        if (m_filter.knows(process.pid)) {
            waitForExit(process.pid);
        } else {
            follow(process);
        }
    }
}

// While events stream in, sleeps until the gathering time after the last read is over, so that
// one read takes all that came meanwhile.
void LinuxProcessEvents::gatherWhileStreaming() {
    if (m_lastRead - m_readBefore < 2 * kGatherFor) {
        std::this_thread::sleep_until(m_lastRead + kGatherFor);
    }
}

bool LinuxProcessEvents::readConnector() {
    m_readBefore = m_lastRead;
    m_lastRead = SteadyClock::now();
    m_events.clear();
    const ProcConnector::Read result = m_connector->read(m_events);
    // The name of a process that executed a program is read only when it has not ended again
    // among the same events: most programs that a busy machine starts are short-lived.
    m_endedNow.clear();
    for (const ProcConnector::Event& event : m_events) {
        if (event.kind == ProcConnector::Event::Kind::Exit) {
            m_endedNow.push_back(event.pid);
        }
    }
    std::sort(m_endedNow.begin(), m_endedNow.end());
    bool matters = false;
    for (const ProcConnector::Event& event : m_events) {
        switch (event.kind) {
            case ProcConnector::Event::Kind::Fork:
                matters = m_filter.forked(event.parent, event.pid) || matters;
                break;
            case ProcConnector::Event::Kind::Exec: {
                if (m_filter.watchesNothing() ||
                    std::binary_search(m_endedNow.begin(), m_endedNow.end(), event.pid)) {
                    break;
                }
                // A process that ended right after it executed leaves no name; its end follows.
                char path[32];
                std::snprintf(path, sizeof path, "%d/comm", event.pid);
                char buf[64];
                std::size_t n = readSmallFile(m_procFd.get(), path, buf, sizeof buf);
                if (n > 0 && buf[n - 1] == '\n') {
                    --n;
                }
                if (n > 0) {
                    matters = m_filter.named(event.pid, std::string_view(buf, n)) || matters;
                }
                break;
            }
            case ProcConnector::Event::Kind::Rename:
                matters = m_filter.named(event.pid, event.name) || matters;
                break;
            case ProcConnector::Event::Kind::Exit:
                matters = m_filter.ended(event.pid) || matters;
                break;
        }
    }
    if (result == ProcConnector::Read::Lost) {
        // Whatever was lost may have mattered; the cycle compares the whole list anyway.
        resync();
        return true;
    }
    if (matters) {
        // The processes of watched names have changed: the kernel passes on the forks and exits
        // of these from now on.
        m_connector->follow(m_filter.knownProcesses());
    }
    if (result == ProcConnector::Read::Failed) {
        reportFailure("process events from the kernel stopped",
                      lastSystemError().message() + "; looking for new processes instead");
        ::epoll_ctl(m_epoll.get(), EPOLL_CTL_DEL, m_connector->fd(), nullptr);
        m_connector.reset();
        m_lastPidFile.reset(::open("/proc/sys/kernel/ns_last_pid", O_RDONLY | O_CLOEXEC));
        resync();
        return true;
    }
    return matters;
}

std::int64_t LinuxProcessEvents::lastGivenPid() const {
    if (!m_lastPidFile.valid()) {
        return -1;
    }
    char buf[32];
    const ssize_t n = ::pread(m_lastPidFile.get(), buf, sizeof buf, 0);
    std::int64_t pid = -1;
    if (n <= 0 || std::from_chars(buf, buf + n, pid).ec != std::errc()) {
        return -1;
    }
    return pid;
}

bool LinuxProcessEvents::look() {
    bool matters = false;
    const std::int64_t last = lastGivenPid();
    if (last < 0 || last != m_lastPid) {
        if (last > m_lastPid && m_lastPid >= 0 && last - m_lastPid <= kProbeLimit) {
            // Only these identifiers were given since the last look (some perhaps to threads).
            for (std::int64_t pid = m_lastPid + 1; pid <= last; ++pid) {
                matters = inspect(static_cast<std::int32_t>(pid)) || matters;
            }
        } else {
            // Many, or the numbers wrapped around, or the kernel does not tell.
            std::vector<std::int32_t> listed = listProcessIds(m_procFd.get());
            std::vector<std::int32_t> fresh;
            std::set_difference(listed.begin(), listed.end(), m_listed.begin(), m_listed.end(),
                                std::back_inserter(fresh));
            for (const std::int32_t pid : fresh) {
                matters = inspect(pid) || matters;
            }
            m_listed = std::move(listed);
        }
        m_lastPid = last;
    }
    return recheckYoung() || matters;
}

bool LinuxProcessEvents::inspect(std::int32_t pid) {
    const std::optional<Seen> seen = readProcess(m_procFd.get(), pid);
    if (!seen) {
        return false;
    }
    if (m_filter.named(pid, seen->name)) {
        if (m_filter.knows(pid)) {
            waitForExit(pid);
        }
        return true;
    }
    if (!m_filter.knows(pid)) {
        follow(*seen);
    }
    return false;
}

// Follows a process of another name while it is young.
void LinuxProcessEvents::follow(const Seen& seen) {
    const std::int64_t until = ticksToMs(seen.startTime) + kYoungMs;
    if (until <= bootMs() || m_young.size() >= kMaxYoung ||
        std::any_of(m_young.begin(), m_young.end(),
                    [&](const Young& young) { return young.pid == seen.pid; })) {
        return;
    }
    char path[32];
    std::snprintf(path, sizeof path, "%d/comm", seen.pid);
    UniqueFd nameFile(::openat(m_procFd.get(), path, O_RDONLY | O_CLOEXEC));
    if (nameFile.valid()) {
        m_young.push_back({seen.pid, seen.name, until, std::move(nameFile)});
    }
}

bool LinuxProcessEvents::recheckYoung() {
    bool matters = false;
    const std::int64_t now = bootMs();
    std::erase_if(m_young, [&](const Young& young) {
        char buf[64];
        ssize_t n = ::pread(young.nameFile.get(), buf, sizeof buf, 0);
        if (n <= 0) {
            return true;  // gone
        }
        if (buf[n - 1] == '\n') {
            --n;
        }
        const std::string_view name(buf, static_cast<std::size_t>(n));
        if (name != young.name && m_filter.named(young.pid, name)) {
            waitForExit(young.pid);
            matters = true;
            return true;
        }
        return now >= young.youngUntil;
    });
    return matters;
}

void LinuxProcessEvents::waitForExit(std::int32_t pid) {
    if (m_exitWaits.contains(pid) || m_exitWaits.size() >= kMaxExitWaits || m_exitWaitsMissing) {
        return;
    }
    UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!pidfd.valid()) {
        if (errno == ESRCH) {
            m_filter.ended(pid);  // already gone; it was just reported as new
        } else if (errno == ENOSYS) {
            m_exitWaitsMissing = true;
            reportFailure("no waiting for the ends of processes",
                          "this kernel has no pidfds; ends are seen at the next tick");
        }
        return;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = static_cast<std::uint64_t>(pid);
    if (::epoll_ctl(m_epoll.get(), EPOLL_CTL_ADD, pidfd.get(), &event) == 0) {
        m_exitWaits.emplace(pid, std::move(pidfd));
    }
}

bool LinuxProcessEvents::exited(std::int32_t pid) {
    // Closing the pidfd takes it out of the epoll set.
    m_exitWaits.erase(pid);
    return m_filter.ended(pid);
}

}  // namespace

std::unique_ptr<ProcessEventSource> createProcessEventSource(ProcessEventSource::Changed changed,
                                                             EventMethods methods) {
    UniqueFd procFd(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    UniqueFd epoll(::epoll_create1(EPOLL_CLOEXEC));
    UniqueFd bell(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!procFd.valid() || !epoll.valid() || !bell.valid()) {
        reportFailure("no process events", lastSystemError());
        return nullptr;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kBellTag;
    if (::epoll_ctl(epoll.get(), EPOLL_CTL_ADD, bell.get(), &event) != 0) {
        reportFailure("no process events", lastSystemError());
        return nullptr;
    }
    try {
        return std::make_unique<LinuxProcessEvents>(std::move(changed), methods, std::move(procFd),
                                                    std::move(epoll), std::move(bell));
    } catch (const std::system_error& error) {
        reportFailure("no process events", error.code());
        return nullptr;
    }
}

}  // namespace vardex
