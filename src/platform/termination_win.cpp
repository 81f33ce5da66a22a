// Termination requests on Windows: the events of the program's console (Ctrl+C, Ctrl+Break, the
// console window's close). The system calls the handler on a new thread for each event, so the
// handler hands the request over itself. After a close the system ends the process as soon as
// the handler returns: the handler waits for the program to have finished first.
#include <windows.h>

#include <array>
#include <mutex>

#include "platform/error_win.h"
#include "platform/report.h"
#include "platform/termination.h"

namespace vardex {
namespace {

// How long a close waits for the program: the system allows five seconds.
constexpr DWORD kCloseWaitMs = 4500;

std::mutex g_mutex;
// The one object's callback and the events it has handed over, for the handler, which is given
// nothing else.
std::function<void()>* g_onRequest = nullptr;
std::array<bool, CTRL_SHUTDOWN_EVENT + 1> g_seen{};
// Set while no object lives: the program that had one has finished. Never closed, as a handler
// may still wait on it while the program ends.
HANDLE finishedEvent() {
    static const HANDLE event = ::CreateEventW(nullptr, TRUE, TRUE, nullptr);
    return event;
}

BOOL WINAPI onControl(DWORD type) {
    {
        const std::lock_guard lock(g_mutex);
        if (g_onRequest == nullptr || type >= g_seen.size() || g_seen[type]) {
            // The system's own handling: the program ends now.
            return FALSE;
        }
        g_seen[type] = true;
        (*g_onRequest)();
    }
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) {
        ::WaitForSingleObject(finishedEvent(), kCloseWaitMs);
    }
    return TRUE;
}

}  // namespace

struct TerminationRequests::State {
    std::function<void()> onRequest;
    bool installed = false;
};

TerminationRequests::TerminationRequests(std::function<void()> onRequest)
    : m_state(std::make_unique<State>()) {
    m_state->onRequest = std::move(onRequest);
    const std::lock_guard lock(g_mutex);
    if (!::SetConsoleCtrlHandler(onControl, TRUE)) {
        reportFailure("ending from the console will skip the program's own ending",
                      win::lastSystemError());
        return;
    }
    m_state->installed = true;
    g_onRequest = &m_state->onRequest;
    g_seen = {};
    ::ResetEvent(finishedEvent());
}

TerminationRequests::~TerminationRequests() {
    if (!m_state->installed) {
        return;
    }
    ::SetConsoleCtrlHandler(onControl, FALSE);
    const std::lock_guard lock(g_mutex);
    g_onRequest = nullptr;
    ::SetEvent(finishedEvent());
}

}  // namespace vardex
