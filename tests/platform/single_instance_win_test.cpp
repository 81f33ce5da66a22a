#include "platform/single_instance.h"

#include <windows.h>

#include <sddl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/single_instance_win.h"
#include "support/child_process_win.h"
#include "support/files.h"
#include "support/stderr_capture.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace fs = std::filesystem;

namespace vardex {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::utf8Of;

// Requests the handler hears, in order; thread-safe.
class RequestLog {
public:
    void add(std::string request) {
        const std::lock_guard lock(m_mutex);
        m_requests.push_back(std::move(request));
        m_changed.notify_all();
    }
    std::vector<std::string> requests() const {
        const std::lock_guard lock(m_mutex);
        return m_requests;
    }
    bool waitForCount(std::size_t count, std::chrono::milliseconds limit = 5s) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_requests.size() >= count; });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_requests;
};

// A connection to the channel that says exactly what the test makes it say.
class RawPeer {
public:
    // Between two peers the channel may have no free instance for a moment: a later start tries
    // again then, and so does this.
    explicit RawPeer(const std::wstring& pipe) {
        testing::waitFor([&] {
            m_pipe = ::CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
            return connected() || ::GetLastError() != ERROR_PIPE_BUSY;
        });
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;
    ~RawPeer() {
        if (connected()) {
            ::CloseHandle(m_pipe);
        }
    }

    bool connected() const { return m_pipe != INVALID_HANDLE_VALUE; }
    bool send(std::string bytes) {
        DWORD done = 0;
        return transfer(true, bytes.data(), static_cast<DWORD>(bytes.size()), done, 2s) &&
               done == bytes.size();
    }
    // What arrives until the other side ends the connection; nullopt when it has not ended it
    // within the limit.
    std::optional<std::string> readToEnd(std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        std::string text;
        char buffer[4096];
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                return std::nullopt;
            }
            DWORD got = 0;
            const auto outcome = transfer(false, buffer, sizeof buffer, got, left);
            if (!outcome) {
                return m_timedOut ? std::nullopt : std::optional<std::string>(text);
            }
            text.append(buffer, got);
        }
    }

private:
    bool transfer(bool write, char* buffer, DWORD size, DWORD& done,
                  std::chrono::milliseconds limit) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_timedOut = false;
        const BOOL finished = write ? ::WriteFile(m_pipe, buffer, size, nullptr, &overlapped)
                                    : ::ReadFile(m_pipe, buffer, size, nullptr, &overlapped);
        bool ok = finished || ::GetLastError() == ERROR_IO_PENDING;
        if (ok && !finished &&
            ::WaitForSingleObject(overlapped.hEvent, static_cast<DWORD>(limit.count())) !=
                WAIT_OBJECT_0) {
            ::CancelIoEx(m_pipe, &overlapped);
            m_timedOut = true;
        }
        ok = ok && ::GetOverlappedResult(m_pipe, &overlapped, &done, TRUE) && !m_timedOut;
        ::CloseHandle(overlapped.hEvent);
        return ok && (write || done > 0);
    }

    HANDLE m_pipe = INVALID_HANDLE_VALUE;
    bool m_timedOut = false;
};

class SingleInstanceTest : public ::testing::Test {
protected:
    std::string config(const char* name = "vardex.config") const { return utf8Of(folder / name); }
    // A channel folder of the test's own, so that runs of the test never meet.
    SingleInstance instance(const char* name = "vardex.config") const {
        return SingleInstance(config(name), channel);
    }
    std::wstring pipe() const { return win::channelNames(config(), channel).pipe; }

    // Serves `first` with answers given at once: the request with "answer to " before it.
    void echo(SingleInstance& first) {
        first.serve([this](std::string request, SingleInstance::Reply reply) {
            log.add(request);
            reply("answer to " + request);
        });
    }

    testing::TempFolder folder{"vardex-single"};
    std::string channel = utf8Of(folder.path());
    RequestLog log;
};

TEST_F(SingleInstanceTest, OneClaimPerConfigurationFile) {
    SingleInstance first = instance();
    ASSERT_TRUE(first.claim());
    EXPECT_TRUE(first.claim()) << "claiming again keeps the claim";

    // The same file by other spellings: letter case, a relative path, a detour.
    wchar_t current[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, current);
    ::SetCurrentDirectoryW(folder.path().c_str());
    for (const std::string& same :
         {config(), std::string("VARDEX.CONFIG"), std::string(".\\sub\\..\\vardex.config"),
          utf8Of(folder.path()) + "/vardex.config"}) {
        SingleInstance second(same, channel);
        EXPECT_FALSE(second.claim()) << same;
    }
    ::SetCurrentDirectoryW(current);

    SingleInstance other = instance("other.config");
    EXPECT_TRUE(other.claim());
}

TEST_F(SingleInstanceTest, ALaterStartGetsTheWholeAnswerOfTheFirst) {
    SingleInstance first = instance();
    ASSERT_TRUE(first.claim());
    std::string big(200000, 'x');
    big[1000] = '\n';
    big[2000] = '\0';
    std::vector<std::thread> answerers;
    // The answer comes from another thread, some time after the request, as from a window.
    first.serve([&](std::string request, SingleInstance::Reply reply) {
        log.add(request);
        answerers.emplace_back([request, reply, &big] {
            std::this_thread::sleep_for(50ms);
            reply(request == "big" ? big : request == "empty" ? "" : "shown: " + request);
        });
    });
    SingleInstance second = instance();
    ASSERT_FALSE(second.claim());
    EXPECT_EQ(second.ask(kShowRequest), "shown: show");
    EXPECT_EQ(second.ask("empty"), "") << "an empty answer is still an answer";
    EXPECT_EQ(second.ask("big"), big);
    EXPECT_EQ(second.ask("中文"), "shown: 中文");
    EXPECT_EQ(second.ask("two\nlines"), std::nullopt) << "a request is one line";
    EXPECT_EQ(log.requests(), (std::vector<std::string>{"show", "empty", "big", "中文"}));
    for (std::thread& t : answerers) {
        t.join();
    }
}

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

TEST_F(SingleInstanceTest, TheClaimEndsWithTheObject) {
    SingleInstance::Reply late;
    {
        SingleInstance first = instance();
        ASSERT_TRUE(first.claim());
        first.serve([&](std::string, SingleInstance::Reply reply) { late = reply; });
        EXPECT_EQ(instance().ask(kShowRequest, 300ms), std::nullopt);
    }
    ASSERT_TRUE(late);
    late("too late");  // the object has gone: the answer is dropped
    SingleInstance next = instance();
    ASSERT_TRUE(next.claim());
    echo(next);
    EXPECT_EQ(instance().ask(kShowRequest), "answer to show");
}

TEST_F(SingleInstanceTest, AnotherProgramsClaimHoldsUntilItIsKilled) {
    // The helper uses the default channel: the file's own name.
    const std::string file =
        utf8Of(folder / ("killed" + std::to_string(std::random_device{}()) + ".config"));
    const fs::path output = folder / "claimer.txt";
    testing::ChildProcess holder;
    ASSERT_TRUE(holder.start(testing::testProgram(L"vardex_test_claimer.exe"),
                             "claimer \"" + file + "\"", output));
    ASSERT_TRUE(testing::waitFor([&] {
        return testing::readFile(output).find("claimed") != std::string::npos;
    })) << testing::readFile(output);

    SingleInstance second(file);
    EXPECT_FALSE(second.claim());
    EXPECT_EQ(second.ask(kShowRequest), "held: show");

    holder.terminate();
    SingleInstance next(file);
    EXPECT_TRUE(next.claim()) << "a killed program leaves no claim behind";
}

// Whatever else connects (a peer that hangs up at once, one that sends a line too long, or no
// line end) reaches no handler and is let go; any whole line is a request.
TEST_F(SingleInstanceTest, OnlyWholeRequestLinesReachTheHandler) {
    SingleInstance first = instance();
    ASSERT_TRUE(first.claim());
    echo(first);
    {
        RawPeer hangsUp(pipe());
        ASSERT_TRUE(hangsUp.connected());
    }
    RawPeer tooLong(pipe());
    ASSERT_TRUE(tooLong.connected());
    // More than the pipe holds: the channel may hang up before all of it has gone.
    tooLong.send(std::string(5000, 'x'));
    EXPECT_EQ(tooLong.readToEnd(2s), "") << "dropped without an answer";
    RawPeer other(pipe());
    ASSERT_TRUE(other.send("hello\nand more"));
    const auto answer = other.readToEnd(2s);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, std::string("\x0F\0\0\0answer to hello", 19)) << "its length, then itself";

    EXPECT_EQ(instance().ask(kShowRequest), "answer to show");
    EXPECT_EQ(log.requests(), (std::vector<std::string>{"hello", "show"}));
}

TEST_F(SingleInstanceTest, IdlePeersAreDroppedAfterASecondAndNeverKeepOthersOut) {
    SingleInstance first = instance();
    ASSERT_TRUE(first.claim());
    echo(first);
    const auto askQuickly = [this] {
        const auto start = Clock::now();
        EXPECT_EQ(instance().ask(kShowRequest, 2s), "answer to show");
        EXPECT_LT(Clock::now() - start, 500ms);
    };
    const auto idlePeers = [this](int count) {
        std::vector<std::unique_ptr<RawPeer>> idle;
        for (int i = 0; i < count; ++i) {
            idle.push_back(std::make_unique<RawPeer>(pipe()));
        }
        return idle;
    };

    const auto start = Clock::now();
    RawPeer slow(pipe());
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
    EXPECT_EQ(instance().ask(kShowRequest, 200ms), std::nullopt);
    EXPECT_LT(Clock::now() - start, 1s);

    // The claim is held, but nobody serves; or somebody serves and never answers.
    SingleInstance first = instance();
    ASSERT_TRUE(first.claim());
    EXPECT_EQ(instance().ask(kShowRequest, 200ms), std::nullopt);
    first.serve([](std::string, SingleInstance::Reply) {});
    EXPECT_EQ(instance().ask(kShowRequest, 300ms), std::nullopt);
}

// Objects of the claim's and the channel's names that belong to somebody else than the user
// (here the Administrators group): they hold no claim, and no request goes to them.
TEST_F(SingleInstanceTest, ObjectsOfAnotherOwnerCountForNothing) {
    const win::ChannelNames names = win::channelNames(config(), channel);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"O:BAD:(A;;GA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = descriptor;
    const HANDLE planted = ::CreateMutexW(&attributes, FALSE, names.claim.c_str());
    const HANDLE listening =
        ::CreateNamedPipeW(names.pipe.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                           PIPE_TYPE_BYTE, PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, &attributes);
    ::LocalFree(descriptor);
    if (planted == nullptr || listening == INVALID_HANDLE_VALUE) {
        GTEST_SKIP() << "objects of another owner cannot be made here: " << ::GetLastError();
    }

    SingleInstance unchecked = instance();
    {
        const testing::StderrCapture stderrText;
        EXPECT_TRUE(unchecked.claim()) << "it runs as if alone";
        EXPECT_EQ(stderrText.text(), "vardex: cannot tell whether another copy runs on " +
                                         config() + ": another user holds the name of its claim\n");
    }
    // A later start would hand its request to whatever listens; it does not.
    OVERLAPPED accept{};
    accept.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::ConnectNamedPipe(listening, &accept);
    const auto start = Clock::now();
    EXPECT_EQ(instance().ask(kShowRequest, 2s), std::nullopt);
    EXPECT_LT(Clock::now() - start, 1s) << "refused at once";
    // Whatever the later start wrote is in the pipe by now.
    OVERLAPPED reading{};
    reading.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    char heard[16];
    DWORD got = 0;
    if (::ReadFile(listening, heard, sizeof heard, nullptr, &reading) ||
        ::GetLastError() == ERROR_IO_PENDING) {
        ::WaitForSingleObject(reading.hEvent, 200);
        ::CancelIoEx(listening, &reading);
        ::GetOverlappedResult(listening, &reading, &got, TRUE);
    }
    EXPECT_EQ(got, 0u) << "the request reached the planted channel";
    ::CancelIoEx(listening, &accept);
    ::GetOverlappedResult(listening, &accept, &got, TRUE);
    ::CloseHandle(listening);
    ::CloseHandle(reading.hEvent);
    ::CloseHandle(accept.hEvent);
    ::CloseHandle(planted);
}

}  // namespace
}  // namespace vardex
