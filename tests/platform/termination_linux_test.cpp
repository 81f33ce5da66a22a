/*
 * Checks that TerminationRequests hands the first SIGTERM, SIGINT or SIGHUP to its callback, that
 * a second one then ends the process by that signal, and that destroying the object puts back the
 * SIGHUP handler set before it. Each signal of the first test runs in a forked child, so the
 * killing signal ends only the child and the parent judges by its wait status.
 */
#include "platform/termination.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>

#include "support/wait.h"

namespace vardex {
namespace {

using namespace std::chrono_literals;

TEST(TerminationRequestsTest, EachRequestIsHandedOverOnceThenTheNextEndsTheProgram) {
    // In a child of its own: the second request ends the process that receives it.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const pid_t child = ::fork();
        if (child == 0) {
            std::atomic<int> requests{0};
            const TerminationRequests termination([&requests] { ++requests; });
            ::raise(signal);
            const bool handedOver = testing::waitFor([&] { return requests == 1; }, 5000ms);
            // Exit code 2 means the callback never ran, so the parent sees a normal exit instead
            // of the signal.
            if (!handedOver) {
                ::_exit(2);
            }
            ::raise(signal);
            ::_exit(3);  // not reached: the second request ends the process
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
    }
}

TEST(TerminationRequestsTest, GoneTheObjectTheSystemsHandlingIsBack) {
    std::atomic<int> requests{0};
    struct sigaction before {};
    ::sigaction(SIGHUP, nullptr, &before);
    {
        const TerminationRequests termination([&requests] { ++requests; });
        ::raise(SIGHUP);
        EXPECT_TRUE(testing::waitFor([&] { return requests == 1; }));
    }
    struct sigaction after {};
    ::sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace vardex
