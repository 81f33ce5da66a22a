// Termination requests on Linux: the signal handler only writes the signal's number into a pipe
// (all a handler may safely do); a thread of ours reads it and calls the program's function.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <thread>

#include "platform/report.h"
#include "platform/termination.h"
#include "platform/unique_fd_linux.h"

namespace vardex {
namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};
// Written by the destructor: the thread stops.
constexpr unsigned char kStop = 0;

std::atomic<int> g_pipeWrite{-1};
// A child between fork and exec still has our handler; its signals are not ours to act on.
std::atomic<pid_t> g_owner{0};

void onSignal(int signal) {
    const int savedErrno = errno;
    const int fd = g_pipeWrite.load();
    if (fd >= 0 && ::getpid() == g_owner.load()) {
        const auto byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

struct TerminationRequests::State {
    UniqueFd readEnd;
    UniqueFd writeEnd;
    std::array<struct sigaction, kSignals.size()> previous{};
    std::thread thread;
};

TerminationRequests::TerminationRequests(std::function<void()> onRequest)
    : m_state(std::make_unique<State>()) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        reportFailure("ending on a signal will leave the program's files behind",
                      lastSystemError());
        return;
    }
    m_state->readEnd.reset(fds[0]);
    m_state->writeEnd.reset(fds[1]);
    g_owner = ::getpid();
    g_pipeWrite = m_state->writeEnd.get();
    m_state->thread = std::thread([fd = m_state->readEnd.get(), onRequest = std::move(onRequest)] {
        for (;;) {
            unsigned char signal = kStop;
            const ssize_t n = ::read(fd, &signal, 1);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n != 1 || signal == kStop) {
                return;
            }
            onRequest();
        }
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // The handler serves once: the next signal of the kind has the system's own effect.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &action, &m_state->previous[i]);
    }
}

TerminationRequests::~TerminationRequests() {
    if (!m_state->thread.joinable()) {
        return;
    }
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &m_state->previous[i], nullptr);
    }
    g_pipeWrite = -1;
    const unsigned char stop = kStop;
    while (::write(m_state->writeEnd.get(), &stop, 1) < 0 && errno == EINTR) {
    }
    m_state->thread.join();
}

}  // namespace vardex
