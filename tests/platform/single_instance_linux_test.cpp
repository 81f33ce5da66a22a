/*
 * Tests for the Linux single-instance layer. A SingleInstance built for a configuration file tries
 * to claim it. The first claimant may serve requests through a handler that gets each request line
 * and a Reply callback. A later start that fails to claim asks over a Unix socket and gets the
 * answer, or nullopt when none comes in time. A claim leaves a ".lock" and a ".sock" file in the
 * runtime folder. RawPeer speaks on that socket byte by byte to feed it input ask() would never
 * send, and RequestLog records, across threads, what the handler heard. ChannelFolderTest covers
 * which folder is picked when none is given.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/environment.h"
#include "support/files.h"
#include "support/stderr_capture.h"
#include "support/temp_folder.h"

namespace vardex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::TempFolder;

// Requests the handler hears, in order; thread-safe.
class RequestLog {
public:
    // Notifies every waiter so each waitForCount call rechecks its own count after the append.
    void add(std::string request) {
        const std::lock_guard lock(m_mutex);
        m_requests.push_back(std::move(request));
        m_changed.notify_all();
    }
    // Returns a copy made under the lock, so a test can compare it while serving threads keep
    // adding.
    std::vector<std::string> requests() const {
        const std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // The predicate form rechecks after every wake, spurious ones included; it returns false if
    // the count is still short at the limit, e.g. 7 of 8 requests logged after 5s.
    bool waitForCount(std::size_t count, std::chrono::milliseconds limit = 5s) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_requests.size() >= count; });
    }

private:
    // Mutable so the const requests() can still lock it.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_requests;
};

// A connection to the channel that says exactly what the test makes it say.
class RawPeer {
public:
    // The address is zeroed first and strncpy copies at most sun_path size minus one, so the last
    // byte stays zero and the path is always terminated. A failed connect only leaves m_connected
    // false; the descriptor is still closed by the destructor.
    explicit RawPeer(const fs::path& socket)
        : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
        m_connected =
            ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;
    ~RawPeer() { ::close(m_fd); }

    bool connected() const { return m_connected; }
    // MSG_NOSIGNAL makes a write to a dropped connection fail with -1 instead of raising SIGPIPE
    // and ending the test; a short write also counts as failure.
    bool send(std::string_view bytes) {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    // What arrives until the other side ends the connection; nullopt when it has not ended it
    // within the limit.
    std::optional<std::string> readToEnd(std::chrono::milliseconds limit) {
        // Each round recomputes the time left, rounded up to whole milliseconds, so 0.3ms left
        // becomes 1 and still waits. A poll timeout or error returns nullopt even if some text has
        // already arrived.
        const auto deadline = Clock::now() + limit;
        std::string text;
        char buffer[4096];
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd p{m_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                return std::nullopt;
            }
            // Zero means the other side closed the connection, so the gathered text is complete;
            // an error also ends the read with what was gathered.
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return text;
            }
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    int m_fd;
    bool m_connected = false;
};

class SingleInstanceTest : public ::testing::Test {
protected:
    // Makes the runtime folder owner-only, since a folder others may write in is refused (see
    // ChannelFolderTest).
    void SetUp() override { fs::permissions(runtime.path(), fs::perms::owner_all); }

    std::string config(const char* name = "config") const { return (folder / name).string(); }
    SingleInstance instance(const char* name = "config") const {
        return SingleInstance(config(name), runtime.path().string());
    }
    // Sorted so comparisons do not depend on the order the directory lists its entries in.
    std::vector<std::string> channelFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(runtime.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Empty when no claim is live, e.g. before claim() or after the claimant is destroyed.
    fs::path socketPath() const {
        for (const std::string& name : channelFiles()) {
            if (name.ends_with(".sock")) {
                return runtime / name;
            }
        }
        return {};
    }
    // Serves `first` with answers given at once: the request with "answer to " before it.
    void echo(SingleInstance& first) {
        // Answers on the thread that delivers the request, before the handler returns.
        first.serve([this](std::string request, SingleInstance::Reply reply) {
            log.add(request);
            reply("answer to " + request);
        });
    }

    TempFolder runtime{"vardex-runtime"};
    TempFolder folder{"vardex-configs"};
    RequestLog log;
};

// The refusal holds between objects in one process. The third spells the same file with "." and
// ".." and must be refused too; another file name gets its own claim.
TEST_F(SingleInstanceTest, OneProgramPerConfigurationFile) {
    SingleInstance first = instance();
    ASSERT_TRUE(first.claim());
    SingleInstance second = instance();
    EXPECT_FALSE(second.claim());
    // The same file by another spelling is the same file.
    SingleInstance third(folder.path().string() + "/./sub/../config", runtime.path().string());
    EXPECT_FALSE(third.claim());
    SingleInstance elsewhere = instance("other.config");
    EXPECT_TRUE(elsewhere.claim());
}

TEST_F(SingleInstanceTest, ALaterStartGetsTheWholeAnswerOfTheFirst) {
    SingleInstance first = instance();
    ASSERT_TRUE(first.claim());
    // 200000 bytes holds a newline and a zero byte and spans many 4096-byte reads, so the answer
    // must arrive whole, not cut at a line end or a zero.
    std::string big(200000, 'x');
    big[1000] = '\n';
    big[2000] = '\0';
    std::vector<std::thread> answerers;
    // The answer comes from another thread, some time after the request, as from a window.
    first.serve([&](std::string request, SingleInstance::Reply reply) {
        log.add(request);
        answerers.emplace_back([request, reply, &big] {
            std::this_thread::sleep_for(50ms);
            reply(request == "big" ? big : request == "empty" ? "" : "shown");
        });
    });
    SingleInstance second = instance();
    ASSERT_FALSE(second.claim());
    EXPECT_EQ(second.ask(kShowRequest), "shown");
    EXPECT_EQ(second.ask("empty"), "") << "an empty answer is still an answer";
    EXPECT_EQ(second.ask("big"), big);
    EXPECT_EQ(log.requests(), (std::vector<std::string>{"show", "empty", "big"}));
    EXPECT_EQ(second.ask("two\nlines"), std::nullopt) << "a request is one line";
    for (std::thread& t : answerers) {
        t.join();
    }
}

// Eight askers block at once and are answered in reverse order of arrival, so each answer must
// reach the connection it was made for, not the next in line.
TEST_F(SingleInstanceTest, AskersWaitingAtTheSameTimeEachGetTheirOwnAnswer) {
    SingleInstance first = instance();
    ASSERT_TRUE(first.claim());
    constexpr int kAskers = 8;
    std::mutex mutex;
    std::vector<std::pair<std::string, SingleInstance::Reply>> waiting;
    // Nobody is answered until every asker waits: none of them may hold up the others.
    first.serve([&](std::string request, SingleInstance::Reply reply) {
        const std::lock_guard lock(mutex);
        waiting.emplace_back(std::move(request), std::move(reply));
        // Only counts arrivals; the requests themselves are kept in waiting.
        log.add("");
    });
    std::vector<std::future<std::optional<std::string>>> answers;
    for (int i = 0; i < kAskers; ++i) {
        answers.push_back(std::async(std::launch::async, [this, i] {
            return instance().ask("request " + std::to_string(i));
        }));
    }
    ASSERT_TRUE(log.waitForCount(kAskers));
    {
        const std::lock_guard lock(mutex);
        for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
            it->second("answer to " + it->first);
        }
    }
    for (int i = 0; i < kAskers; ++i) {
        EXPECT_EQ(answers[i].get(), "answer to request " + std::to_string(i));
    }
}

TEST_F(SingleInstanceTest, TheClaimEndsWithTheObjectAndLeavesNothingBehind) {
    // Holds a Reply past the SingleInstance's end; calling it afterwards must have no effect.
    SingleInstance::Reply late;
    {
        SingleInstance first = instance();
        ASSERT_TRUE(first.claim());
        first.serve([&](std::string, SingleInstance::Reply reply) { late = reply; });
        EXPECT_EQ(channelFiles().size(), 2u) << "the claim and the channel";
        // The handler never answers, so the ask gives up after 300ms.
        EXPECT_EQ(instance().ask(kShowRequest, 300ms), std::nullopt);
    }
    EXPECT_EQ(channelFiles(), std::vector<std::string>{});
    ASSERT_TRUE(late);
    late("too late");  // the object has gone: the answer is dropped
    SingleInstance next = instance();
    EXPECT_TRUE(next.claim());
}

TEST_F(SingleInstanceTest, AKilledProgramsLeftoversDoNotBlockTheNextStart) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The child claims, reports the result through the pipe and pauses; SIGKILL then ends it
    // without running any cleanup.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        SingleInstance held = instance();
        const char claimed = held.claim() ? '1' : '0';
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &claimed, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char claimed = 0;
    ASSERT_EQ(::read(ready[0], &claimed, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(claimed, '1');
    EXPECT_FALSE(instance().claim());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Both files stay behind, and the next claim must still succeed and serve on them.
    ASSERT_EQ(channelFiles().size(), 2u) << "a killed program cleans nothing up";

    SingleInstance next = instance();
    ASSERT_TRUE(next.claim());
    echo(next);
    EXPECT_EQ(instance().ask(kShowRequest), "answer to show");
}

TEST_F(SingleInstanceTest, AStrayFileWhereTheChannelGoesDoesNotBlockIt) {
    std::string socketName;
    {
        SingleInstance probe = instance();
        ASSERT_TRUE(probe.claim());
        // The probe only learns the socket's name; its files are gone when the block ends, so the
        // stray regular file takes exactly that name.
        socketName = socketPath().filename().string();
    }
    testing::writeFile(runtime / socketName, "stray");
    SingleInstance first = instance();
    ASSERT_TRUE(first.claim());
    echo(first);
    EXPECT_EQ(instance().ask(kShowRequest), "answer to show");
}

// Whatever else connects (a peer that hangs up at once, one that sends a line too long, or no
// line end) reaches no handler and is let go; any whole line is a request.
TEST_F(SingleInstanceTest, OnlyWholeRequestLinesReachTheHandler) {
    SingleInstance first = instance();
    ASSERT_TRUE(first.claim());
    echo(first);
    {
        RawPeer hangsUp(socketPath());
        ASSERT_TRUE(hangsUp.connected());
    }
    // 5000 bytes with no line end: the connection is closed without an answer, and nothing reaches
    // the log.
    RawPeer tooLong(socketPath());
    ASSERT_TRUE(tooLong.send(std::string(5000, 'x')));
    EXPECT_EQ(tooLong.readToEnd(2s), "") << "dropped without an answer";
    RawPeer other(socketPath());
    ASSERT_TRUE(other.send("hello\nand more"));
    // On the wire an answer is "+" and the text; everything after the first line end is ignored.
    EXPECT_EQ(other.readToEnd(2s), "+answer to hello");

    EXPECT_EQ(instance().ask(kShowRequest), "answer to show");
    EXPECT_EQ(log.requests(), (std::vector<std::string>{"hello", "show"}));
}

TEST_F(SingleInstanceTest, IdlePeersAreDroppedAfterASecondAndNeverKeepOthersOut) {
    SingleInstance first = instance();
    ASSERT_TRUE(first.claim());
    echo(first);
    // Each quick ask must be answered within 500ms even while idle peers hold connections.
    const auto askQuickly = [this] {
        const auto start = Clock::now();
        EXPECT_EQ(instance().ask(kShowRequest, 2s), "answer to show");
        EXPECT_LT(Clock::now() - start, 500ms);
    };
    const auto idlePeers = [this](int count) {
        std::vector<std::unique_ptr<RawPeer>> idle;
        for (int i = 0; i < count; ++i) {
            idle.push_back(std::make_unique<RawPeer>(socketPath()));
        }
        return idle;
    };

    const auto start = Clock::now();
    // Sends "sh" and never a line end; it must be dropped between 0.9s and 2s after the test's
    // start.
    RawPeer slow(socketPath());
    ASSERT_TRUE(slow.send("sh"));  // and never the rest
    const auto few = idlePeers(10);
    askQuickly();
    EXPECT_EQ(slow.readToEnd(3s), "");
    const auto dropped = Clock::now() - start;
    EXPECT_GT(dropped, 900ms);
    EXPECT_LT(dropped, 2s);

    // More idle peers than the channel keeps: the oldest give way.
    const auto many = idlePeers(100);
    askQuickly();
    EXPECT_EQ(log.requests(), (std::vector<std::string>{"show", "show"}));
}

TEST_F(SingleInstanceTest, AskingWhenNobodyAnswersFails) {
    const auto start = Clock::now();
    // Nothing claims the file, so the ask fails well before a second passes.
    EXPECT_EQ(instance().ask(kShowRequest, 200ms), std::nullopt);
    EXPECT_LT(Clock::now() - start, 1s);

    // The claim is held, but nobody serves; or somebody serves and never answers.
    SingleInstance first = instance();
    ASSERT_TRUE(first.claim());
    EXPECT_EQ(instance().ask(kShowRequest, 200ms), std::nullopt);
    first.serve([](std::string, SingleInstance::Reply) {});
    EXPECT_EQ(instance().ask(kShowRequest, 300ms), std::nullopt);
}

TEST_F(SingleInstanceTest, TheChannelIsForThisUserAlone) {
    SingleInstance first = instance();
    ASSERT_TRUE(first.claim());
    echo(first);
    for (const std::string& name : channelFiles()) {
        struct stat info {};
        ASSERT_EQ(::stat((runtime / name).c_str(), &info), 0);
        // No group or other permission bits on the lock or the socket.
        EXPECT_EQ(info.st_mode & 077, 0u) << name;
    }
    if (::geteuid() != 0) {
        GTEST_SKIP() << "asking as another user needs root";
    }
    // Even with the folder open to everybody, another user's program neither reaches the
    // handler nor counts as a later start of this one.
    fs::permissions(runtime.path(), fs::perms::owner_all | fs::perms::others_exec);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit codes: 10 means setuid failed, 11 means the other user got an answer, 0 means it
        // got none as required.
        if (::setuid(65534) != 0) {
            ::_exit(10);
        }
        ::_exit(instance().ask(kShowRequest, 500ms).has_value() ? 11 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(log.requests().empty());
}

TEST_F(SingleInstanceTest, AClaimOfAnotherUserIsNoClaim) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "files of another user need root";
    }
    std::string lockName;
    {
        SingleInstance probe = instance();
        ASSERT_TRUE(probe.claim());
        for (const std::string& name : channelFiles()) {
            if (name.ends_with(".lock")) {
                lockName = name;
            }
        }
    }
    const fs::path lock = runtime / lockName;
    // Planted and held: another user's file, locked.
    testing::writeFile(lock, "");
    // As root, the planted lock file is given to uid 65534 and held locked with flock; the claim
    // must still succeed and serve.
    ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
    const int held = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    SingleInstance first = instance();
    EXPECT_TRUE(first.claim());
    echo(first);
    EXPECT_EQ(instance().ask(kShowRequest), "answer to show");
    ::close(held);
}

TEST_F(SingleInstanceTest, LinksPlantedForTheClaimOrTheChannelAreNotFollowed) {
    std::vector<std::string> names;
    {
        SingleInstance probe = instance();
        ASSERT_TRUE(probe.claim());
        names = channelFiles();
    }
    const fs::path victim = folder / "victim";
    testing::writeFile(victim, "keep");
    for (const std::string& name : names) {
        // Symbolic links at both names point to a file outside the folder; claiming and serving
        // must leave its content as it was.
        fs::create_symlink(victim, runtime / name);
    }
    SingleInstance first = instance();
    EXPECT_TRUE(first.claim());
    echo(first);
    EXPECT_EQ(instance().ask(kShowRequest), "answer to show");
    EXPECT_EQ(testing::readFile(victim), "keep");
}

// Where the claim lives without a folder given: the runtime folder when it is private, else a
// folder of the user's own in the temporary folder.
class ChannelFolderTest : public ::testing::Test {
protected:
    // TMPDIR points at this folder through the tmpdir member, so the fallback is created inside
    // it.
    void SetUp() override { fs::permissions(temporary.path(), fs::perms::owner_all); }

    // Whether a claim made now leaves its files in `where`.
    static bool claimsIn(const fs::path& where, const std::string& config) {
        // No runtime folder is given, so the object picks one itself. Exactly two entries in where
        // means the lock and the socket landed there; they go when first is destroyed on return.
        SingleInstance first(config);
        if (!first.claim()) {
            return false;
        }
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(where)) {
            ++files;
        }
        return files == 2;
    }

    TempFolder runtime{"vardex-xdg-runtime"};
    TempFolder temporary{"vardex-tmpdir"};
    const std::string config = (temporary / "vardex.config").string();
    // The fallback is named after the effective user id, e.g. "vardex-1000" for uid 1000.
    const fs::path fallback = temporary / ("vardex-" + std::to_string(::geteuid()));
    testing::ScopedEnvironment tmpdir{"TMPDIR", temporary.path().c_str()};
};

TEST_F(ChannelFolderTest, ThePrivateRuntimeFolderFirst) {
    fs::permissions(runtime.path(), fs::perms::owner_all);
    const testing::ScopedEnvironment xdg("XDG_RUNTIME_DIR", runtime.path().c_str());
    EXPECT_TRUE(claimsIn(runtime.path(), config));
    EXPECT_FALSE(fs::exists(fallback));
}

TEST_F(ChannelFolderTest, ElseAFolderOfTheUsersOwnInTheTemporaryFolder) {
    // The runtime folder is opened to everybody, so even when XDG_RUNTIME_DIR names it the
    // fallback is used; unset and relative values fall back too. lstat makes sure the fallback is
    // a real folder with mode 0700, not a link.
    fs::permissions(runtime.path(), fs::perms::all);
    for (const char* value :
         {static_cast<const char*>(nullptr), "relative", runtime.path().c_str()}) {
        const testing::ScopedEnvironment xdg("XDG_RUNTIME_DIR", value);
        EXPECT_TRUE(claimsIn(fallback, config)) << (value ? value : "(unset)");
        struct stat info {};
        ASSERT_EQ(::lstat(fallback.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
}

TEST_F(ChannelFolderTest, AFolderOthersCanChangeIsNotUsedAndTheProgramSaysSo) {
    const testing::ScopedEnvironment xdg("XDG_RUNTIME_DIR", nullptr);
    // A fallback folder that others can write in already exists: both claims succeed, nothing is
    // created in it, and each claim writes one line to standard error.
    fs::create_directory(fallback);
    fs::permissions(fallback, fs::perms::all);
    const testing::StderrCapture stderrText;
    SingleInstance first(config);
    SingleInstance second(config);
    // Nothing can be told: each runs, as if it were alone.
    EXPECT_TRUE(first.claim());
    EXPECT_TRUE(second.claim());
    EXPECT_TRUE(fs::is_empty(fallback));
    const std::string line = "vardex: cannot tell whether another copy runs on " + config +
                             ": folder " + fallback.string() + ": other users may write in it\n";
    EXPECT_EQ(stderrText.text(), line + line);
}

}  // namespace
}  // namespace vardex
