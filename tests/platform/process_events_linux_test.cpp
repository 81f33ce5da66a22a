// The Linux process event source against real processes: copies of the sleeper program under
// names of the test's own, by both methods. The kernel's connector needs root or CAP_NET_ADMIN;
// without them its half is skipped with a message, and the method without rights runs anyway.
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/process_events.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace fs = std::filesystem;

extern char** environ;

namespace vardex {
namespace {

using namespace std::chrono_literals;
using Method = ProcessEventSource::Method;

// Counts the source's reports; the test waits for the count to grow.
class Reports {
public:
    void add() {
        const std::lock_guard lock(m_mutex);
        ++m_count;
        m_grown.notify_all();
    }
    int count() const {
        const std::lock_guard lock(m_mutex);
        return m_count;
    }
    bool grewBeyond(int before, std::chrono::milliseconds limit = 3000ms) const {
        std::unique_lock lock(m_mutex);
        return m_grown.wait_for(lock, limit, [&] { return m_count > before; });
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_grown;
    int m_count = 0;
};

// Long enough for two looks of the method without rights, which sees a start at the latest on
// its next look.
constexpr auto kQuietSpan = 800ms;

class ProcessEventsTest : public ::testing::TestWithParam<EventMethods> {
protected:
    void SetUp() override {
        source = createProcessEventSource([this] { reports.add(); }, GetParam());
        ASSERT_NE(source, nullptr);
        if (GetParam() == EventMethods::WithoutRights) {
            ASSERT_EQ(source->method(), Method::ExitWaitsAndLooks);
        } else if (source->method() != Method::SystemEvents) {
            GTEST_SKIP() << "the kernel's process events connector is not permitted here (it "
                            "needs root or CAP_NET_ADMIN in the system's own namespaces); the "
                            "method without rights is tested all the same";
        }
    }

    void TearDown() override {
        source.reset();
        for (pid_t pid : children) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // A name of this test's own: no other process on the machine shows it.
    std::string name(const std::string& part) const {
        return "vdxev" + part + std::to_string(::getpid() % 100000);
    }

    std::string copy(const std::string& fileName) const {
        const fs::path target = folder / fileName;
        fs::copy_file(VARDEX_TEST_SLEEPER, target, fs::copy_options::overwrite_existing);
        return target.string();
    }

    // Everything the child needs is made before the fork: the source's thread may hold a lock
    // of the allocator at that moment.
    pid_t spawn(const std::vector<std::string>& argv, const std::string& comm = {}) {
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        const std::string commVariable = "VARDEX_SLEEPER_COMM=" + comm;
        std::vector<char*> env;
        for (char** e = environ; *e != nullptr; ++e) {
            env.push_back(*e);
        }
        if (!comm.empty()) {
            env.push_back(const_cast<char*>(commVariable.c_str()));
        }
        env.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execve(args[0], args.data(), env.data());
            ::_exit(127);
        }
        children.push_back(pid);
        return pid;
    }

    void end(pid_t pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        std::erase(children, pid);
    }

    // Gives the source its names and the time to learn what runs.
    void watch(std::vector<std::string> names) {
        source->watchNames(std::move(names));
        std::this_thread::sleep_for(300ms);
    }

    const testing::TempFolder folder{"vardex-events"};
    Reports reports;
    std::unique_ptr<ProcessEventSource> source;
    std::vector<pid_t> children;
};

TEST_P(ProcessEventsTest, StartAndEndOfAWatchedNameAreReported) {
    const std::string watched = name("w");
    std::string shouted = watched;
    for (char& c : shouted) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    watch({shouted});

    const int before = reports.count();
    const pid_t pid = spawn({copy(watched)});
    ASSERT_TRUE(reports.grewBeyond(before)) << "start not reported";

    std::this_thread::sleep_for(100ms);
    const int started = reports.count();
    end(pid);
    EXPECT_TRUE(reports.grewBeyond(started)) << "end not reported";
}

TEST_P(ProcessEventsTest, OtherNamesAreNotReported) {
    watch({name("w")});
    const int before = reports.count();
    const pid_t other = spawn({copy(name("other"))});
    std::this_thread::sleep_for(kQuietSpan);
    end(other);
    std::this_thread::sleep_for(kQuietSpan);
    EXPECT_EQ(reports.count(), before);
}

TEST_P(ProcessEventsTest, ANameTakenAfterTheStartIsReported) {
    struct Case {
        const char* label;
        std::vector<std::string> argv;
        std::string comm;
        std::string watched;
    };
    // Longer than the 15 bytes the kernel keeps of a name.
    const std::string longName = name("alongername") + ".exe";
    const Case cases[] = {
        // A launcher that executes the program after a while.
        {"executed later",
         {"/bin/sh", "-c", "sleep 0.5; exec " + copy(name("late"))},
         {},
         name("late")},
        // What Wine does: the loader's process takes the game's name.
        {"renamed by the process", {copy(name("loader"))}, name("game"), name("game")},
        {"cut by the kernel", {copy(longName)}, {}, longName},
    };
    for (const Case& c : cases) {
        watch({c.watched});
        const int before = reports.count();
        const pid_t pid = spawn(c.argv, c.comm);
        EXPECT_TRUE(reports.grewBeyond(before)) << c.label;
        end(pid);
    }
}

TEST_P(ProcessEventsTest, NamesGivenLaterCoverProcessesAlreadyRunning) {
    const std::string watched = name("early");
    const pid_t pid = spawn({copy(watched)});
    ASSERT_TRUE(testing::waitFor([&] {
        return testing::readFile("/proc/" + std::to_string(pid) + "/comm") == watched + "\n";
    }));
    watch({watched});
    const int before = reports.count();
    end(pid);
    EXPECT_TRUE(reports.grewBeyond(before));
}

TEST_P(ProcessEventsTest, ACopyOfAWatchedProcessIsReportedFromStartToEnd) {
    // This test program is the watched process; its copy keeps the name, as a program that forks
    // workers of its own does.
    char own[16] = {};
    ::prctl(PR_GET_NAME, own);
    const std::string watched = name("parent");
    ::prctl(PR_SET_NAME, watched.c_str());
    watch({watched});
    const int before = reports.count();
    const pid_t copy = ::fork();
    if (copy == 0) {
        for (;;) {
            ::pause();
        }
    }
    children.push_back(copy);
    EXPECT_TRUE(reports.grewBeyond(before)) << "start not reported";
    std::this_thread::sleep_for(100ms);
    const int started = reports.count();
    end(copy);
    EXPECT_TRUE(reports.grewBeyond(started)) << "end not reported";
    ::prctl(PR_SET_NAME, own);
}

TEST_P(ProcessEventsTest, ThreadsOfAWatchedProcessAreNoProcesses) {
    // This test program is the watched process, under a name that its copies running other tests
    // meanwhile do not have; its threads start, rename themselves and end.
    char own[16] = {};
    ::prctl(PR_GET_NAME, own);
    const std::string watched = name("self");
    ::prctl(PR_SET_NAME, watched.c_str());
    watch({watched});
    const int before = reports.count();
    for (int round = 0; round < 5; ++round) {
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i) {
            threads.emplace_back([] {
                ::pthread_setname_np(::pthread_self(), "vdxevthread");
                std::this_thread::sleep_for(20ms);
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        std::this_thread::sleep_for(100ms);
    }
    std::this_thread::sleep_for(kQuietSpan);
    EXPECT_EQ(reports.count(), before);
    ::prctl(PR_SET_NAME, own);
}

INSTANTIATE_TEST_SUITE_P(Methods, ProcessEventsTest,
                         ::testing::Values(EventMethods::Best, EventMethods::WithoutRights),
                         [](const ::testing::TestParamInfo<EventMethods>& info) {
                             return info.param == EventMethods::Best ? std::string("SystemEvents")
                                                                     : std::string("WithoutRights");
                         });

}  // namespace
}  // namespace vardex
