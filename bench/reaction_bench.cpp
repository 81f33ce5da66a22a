// How soon the built program reacts to a process start, what its process events cost an idle
// machine, and how many cycles a burst of starts causes. It drives the real program, in a folder of
// its own, with the rule "while vdxbt runs, end vdxbv" at the period of 5000 ms, with the process
// events on and off ("detectImmediately" in its file), as root (the kernel's connector) and as an
// ordinary user, the system's account "nobody" (pidfds and the look for new identifiers).
//
//     vardex_reaction_bench [--runs N] [--idle SECONDS] [--no-user] [--only reaction|idle|burst]
//
// Figures, not assertions: each reaction is timed from just before vdxbt is started to the end of
// vdxbv, seen through a pidfd; idle cost is the CPU time (utime + stime of /proc/PID/stat, and the
// scheduler's exact run time of every thread) of two programs, events on and off, run side by
// side for the same time; the cycles of a burst are the main thread's process-list enumerations,
// counted by strace.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

extern char** environ;

namespace vardex {
namespace {

constexpr std::int32_t kPeriodMs = 5000;
constexpr const char* kTrigger = "vdxbt";
constexpr const char* kVictim = "vdxbv";

struct Account {
    uid_t uid = 0;
    gid_t gid = 0;
};

// Runs `argv` with `env`, with the account's rights when given (through setpriv, which executes
// the program in the same process). Output to `log` when given.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::optional<Account>& as, const fs::path& log = {}) {
    std::vector<std::string> full;
    if (as) {
        full = {"/usr/bin/setpriv", "--reuid=" + std::to_string(as->uid),
                "--regid=" + std::to_string(as->gid), "--clear-groups", "--"};
    }
    full.insert(full.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    for (std::string& a : full) {
        args.push_back(a.data());
    }
    args.push_back(nullptr);
    std::vector<std::string> envText = env;
    std::vector<char*> envp;
    for (std::string& e : envText) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = log.empty() ? ::open("/dev/null", O_WRONLY)
                                    : ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

void stop(pid_t pid) {
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

std::string commOf(pid_t pid) {
    std::string comm = testing::readFile("/proc/" + std::to_string(pid) + "/comm");
    if (!comm.empty() && comm.back() == '\n') {
        comm.pop_back();
    }
    return comm;
}

bool waitUntil(auto done, std::chrono::milliseconds limit) {
    const auto end = SteadyClock::now() + limit;
    while (!done()) {
        if (SteadyClock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Milliseconds until the process ends; nullopt when it has not ended within the limit.
std::optional<double> msUntilEnd(pid_t pid, SteadyClock::time_point from,
                                 std::chrono::milliseconds limit) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        return std::nullopt;
    }
    pollfd p{pidfd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(limit.count()));
    const auto at = SteadyClock::now();
    ::close(pidfd);
    if (ready <= 0) {
        return std::nullopt;
    }
    return std::chrono::duration<double, std::milli>(at - from).count();
}

// One program in a folder of its own, the way a user runs it.
class Rig {
public:
    Rig(const fs::path& exe, bool events, std::optional<Account> as, const std::string& tag)
        : m_as(as), m_folder("vardex-bench-" + tag) {
        fs::permissions(m_folder.path(), fs::perms::owner_all);
        m_exe = m_folder / "vardex";
        fs::copy_file(exe, m_exe);
        for (const char* name : {kTrigger, kVictim}) {
            fs::copy_file("/bin/sleep", m_folder / name);
        }
        // The file as the program writes it: the rule, then the detection setting when it is off.
        testing::writeFile(
            m_folder / "vardex.config",
            "{\"period\":\"" + std::to_string(kPeriodMs) +
                "\",\"config\":[{\"enable\":\"true\",\"condition\":[{\"conditionType\":"
                "\"0\",\"conditionProcessName\":\"" +
                kTrigger +
                "\",\"conditionProcessExist\":\"0\"}],\"action\":[{\"targetProcessPath\":"
                "\"\",\"targetProcessName\":\"" +
                kVictim + "\",\"targetAction\":\"1\"}]}]" +
                (events ? "" : ",\"detectImmediately\":\"false\"") + "}");
        if (m_as) {
            for (const auto& entry : fs::recursive_directory_iterator(m_folder.path())) {
                ::chown(entry.path().c_str(), m_as->uid, m_as->gid);
            }
            ::chown(m_folder.path().c_str(), m_as->uid, m_as->gid);
        }
        m_env = {"PATH=/usr/bin:/bin", "HOME=" + m_folder.path().string(),
                 "XDG_RUNTIME_DIR=" + m_folder.path().string(),
                 "XDG_CONFIG_HOME=" + (m_folder / "xdg").string(), "QT_QPA_PLATFORM=offscreen"};
        m_pid = spawn({m_exe.string(), "-autorun"}, m_env, m_as, m_folder / "vardex.log");
        // Up, with its rules loaded and its process events subscribed.
        std::this_thread::sleep_for(2s);
    }
    ~Rig() { stop(m_pid); }

    pid_t pid() const { return m_pid; }
    const fs::path& folder() const { return m_folder.path(); }
    const std::optional<Account>& account() const { return m_as; }
    const std::vector<std::string>& env() const { return m_env; }
    std::string log() const { return testing::readFile(m_folder / "vardex.log"); }

private:
    std::optional<Account> m_as;
    testing::TempFolder m_folder;
    fs::path m_exe;
    std::vector<std::string> m_env;
    pid_t m_pid = 0;
};

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const double rank = p * static_cast<double>(values.size() - 1);
    const auto low = static_cast<std::size_t>(rank);
    const std::size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (rank - static_cast<double>(low));
}

// The victim runs (as the program's user, who may end it); after a quiet spell the trigger
// starts; the time until the victim has ended.
void measureReaction(const fs::path& exe, bool events, std::optional<Account> as, const char* label,
                     int runs) {
    Rig rig(exe, events, as, "latency");
    std::mt19937 random(std::random_device{}());
    // Starts spread evenly over a tick's period, or over a few looks for new processes.
    std::uniform_int_distribution<int> jitter(0, events ? 500 : kPeriodMs);
    std::vector<double> latencies;
    int missed = 0;
    for (int i = 0; i < runs; ++i) {
        const pid_t victim = spawn({(rig.folder() / kVictim).string(), "3600"}, rig.env(), as);
        waitUntil([&] { return commOf(victim) == kVictim; }, 5s);
        // Longer than the spacing the cycles of the last run left behind.
        std::this_thread::sleep_for(2200ms + std::chrono::milliseconds(jitter(random)));
        const auto started = SteadyClock::now();
        const pid_t trigger = spawn({(rig.folder() / kTrigger).string(), "3600"}, rig.env(), {});
        const auto latency = msUntilEnd(victim, started, std::chrono::milliseconds(3 * kPeriodMs));
        if (latency) {
            latencies.push_back(*latency);
        } else {
            ++missed;
        }
        stop(trigger);
        stop(victim);
    }
    if (latencies.empty()) {
        std::printf("%-34s no reaction in %d runs\n%s", label, runs, rig.log().c_str());
        return;
    }
    std::printf("%-34s runs %3zu  median %8.1f ms  p95 %8.1f ms  min %7.1f  max %8.1f%s\n", label,
                latencies.size(), percentile(latencies, 0.5), percentile(latencies, 0.95),
                *std::min_element(latencies.begin(), latencies.end()),
                *std::max_element(latencies.begin(), latencies.end()),
                missed ? ("  (" + std::to_string(missed) + " missed)").c_str() : "");
    const std::string log = rig.log();
    if (!log.empty()) {
        std::printf("    program said: %s", log.c_str());
    }
    std::fflush(stdout);
}

struct CpuTime {
    double statMs = 0;   // utime + stime of /proc/PID/stat
    double exactMs = 0;  // the scheduler's run time of every thread
};

CpuTime cpuTime(pid_t pid) {
    CpuTime time;
    const std::string stat = testing::readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    std::istringstream fields(close == std::string::npos ? std::string() : stat.substr(close + 2));
    std::string field;
    long ticks = 0;
    for (int n = 3; fields >> field; ++n) {
        if (n == 14 || n == 15) {
            ticks += std::stol(field);
        }
    }
    time.statMs = static_cast<double>(ticks) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::istringstream schedstat(testing::readFile(task.path() / "schedstat"));
        double ns = 0;
        schedstat >> ns;
        time.exactMs += ns / 1e6;
    }
    return time;
}

long lastGivenPid() {
    return std::atol(testing::readFile("/proc/sys/kernel/ns_last_pid").c_str());
}

// Two programs, events on and off, side by side with nothing of theirs changing.
void measureIdle(const fs::path& exe, std::optional<Account> as, const char* label, int seconds) {
    Rig on(exe, true, as, "idle-on");
    Rig off(exe, false, as, "idle-off");
    std::this_thread::sleep_for(3s);
    const CpuTime onBefore = cpuTime(on.pid());
    const CpuTime offBefore = cpuTime(off.pid());
    const long pidsBefore = lastGivenPid();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const CpuTime onAfter = cpuTime(on.pid());
    const CpuTime offAfter = cpuTime(off.pid());
    const long newIds = lastGivenPid() - pidsBefore;
    const double onStat = onAfter.statMs - onBefore.statMs;
    const double offStat = offAfter.statMs - offBefore.statMs;
    const double onExact = onAfter.exactMs - onBefore.exactMs;
    const double offExact = offAfter.exactMs - offBefore.exactMs;
    std::printf(
        "%-34s %d s: events on %6.1f ms (exact %7.2f), off %6.1f ms (exact %7.2f); ratio "
        "stat %.2f, exact %.2f; the machine gave %ld new ids meanwhile\n",
        label, seconds, onStat, onExact, offStat, offExact, offStat > 0 ? onStat / offStat : 0.0,
        offExact > 0 ? onExact / offExact : 0.0, newIds);
    std::fflush(stdout);
}

// The main thread's enumerations of the process list (one per cycle here) while `during` runs.
int enumerationsDuring(pid_t pid, auto during) {
    const fs::path out = fs::temp_directory_path() / ("vardex-bench-strace-" + std::to_string(pid));
    const pid_t tracer = spawn({"/usr/bin/strace", "-qq", "-c", "-e", "trace=dup", "-o",
                                out.string(), "-p", std::to_string(pid)},
                               {"PATH=/usr/bin:/bin"}, {});
    std::this_thread::sleep_for(500ms);
    during();
    ::kill(tracer, SIGINT);
    ::waitpid(tracer, nullptr, 0);
    std::istringstream summary(testing::readFile(out));
    fs::remove(out);
    for (std::string line; std::getline(summary, line);) {
        std::istringstream words(line);
        std::vector<std::string> columns;
        for (std::string w; words >> w;) {
            columns.push_back(w);
        }
        if (!columns.empty() && columns.back() == "dup" && columns.size() >= 5) {
            return std::stoi(columns[3]);
        }
    }
    return 0;
}

// 500 starts of the trigger within a second, then, a few seconds on, 500 ends at once.
void measureBurst(const fs::path& exe, bool events, std::optional<Account> as, const char* label) {
    Rig rig(exe, events, as, "burst");
    std::vector<pid_t> burst;
    const auto window = 4s;
    const int starts = enumerationsDuring(rig.pid(), [&] {
        const auto begin = SteadyClock::now();
        for (int i = 0; i < 500; ++i) {
            burst.push_back(spawn({(rig.folder() / kTrigger).string(), "3600"}, rig.env(), {}));
            std::this_thread::sleep_until(begin + i * 2ms);
        }
        std::printf("%-34s 500 starts took %.0f ms\n", label,
                    std::chrono::duration<double, std::milli>(SteadyClock::now() - begin).count());
        std::this_thread::sleep_until(begin + window);
    });
    const int ends = enumerationsDuring(rig.pid(), [&] {
        for (pid_t pid : burst) {
            ::kill(pid, SIGKILL);
        }
        for (pid_t pid : burst) {
            ::waitpid(pid, nullptr, 0);
        }
        std::this_thread::sleep_for(window);
    });
    std::printf(
        "%-34s cycles in the 4.5 s after 500 starts: %d, after 500 ends: %d (a tick every %d "
        "ms adds about one)\n",
        label, starts, ends, kPeriodMs);
    std::fflush(stdout);
}

// The system's unprivileged account, as an ordinary user without any right over processes.
std::optional<Account> ordinaryAccount() {
    const passwd* user = ::getpwnam("nobody");
    const group* group = ::getgrnam("nogroup");
    if (user == nullptr) {
        return std::nullopt;
    }
    return Account{user->pw_uid, group != nullptr ? group->gr_gid : user->pw_gid};
}

}  // namespace
}  // namespace vardex

int main(int argc, char** argv) {
    using namespace vardex;
    int runs = 50;
    int idleSeconds = 60;
    bool user = true;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (arg == "--idle" && i + 1 < argc) {
            idleSeconds = std::atoi(argv[++i]);
        } else if (arg == "--no-user") {
            user = false;
        } else if (arg == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: %s [--runs N] [--idle SECONDS] [--no-user] "
                         "[--only reaction|idle|burst]\n",
                         argv[0]);
            return 2;
        }
    }
    const fs::path exe = VARDEX_EXE;
    std::printf("vardex %s, period %d ms, rule: while %s runs, end %s\n", exe.c_str(), kPeriodMs,
                kTrigger, kVictim);
    const bool root = ::geteuid() == 0;
    std::optional<Account> ordinary;
    if (user && root) {
        ordinary = ordinaryAccount();
        if (!ordinary) {
            std::fprintf(stderr, "no account \"nobody\"; the runs as a user are left out\n");
        }
    }
    const char* own = root ? "root" : "this user";

    const auto wanted = [&only](const char* part) { return only.empty() || only == part; };
    if (wanted("reaction")) {
        std::printf("\nreaction, from the trigger's start to the victim's end\n");
        measureReaction(exe, true, {}, (std::string(own) + ", events on").c_str(), runs);
        if (ordinary) {
            measureReaction(exe, true, ordinary, "ordinary user, events on", runs);
        }
        measureReaction(exe, false, {}, (std::string(own) + ", events off").c_str(), runs);
        if (ordinary) {
            measureReaction(exe, false, ordinary, "ordinary user, events off", runs);
        }
    }

    if (wanted("idle")) {
        std::printf("\nidle cost, the same rule, nothing of it changing\n");
        measureIdle(exe, {}, own, idleSeconds);
        if (ordinary) {
            measureIdle(exe, ordinary, "ordinary user", idleSeconds);
        }
    }

    // strace needs to attach to the program: root.
    if (wanted("burst") && root) {
        std::printf("\nburst of 500 trigger processes\n");
        measureBurst(exe, true, {}, "root, events on");
        if (ordinary) {
            measureBurst(exe, true, ordinary, "ordinary user, events on");
        }
        measureBurst(exe, false, {}, "root, events off");
    }
    return 0;
}
