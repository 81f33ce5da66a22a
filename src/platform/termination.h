#pragma once

#include <functional>
#include <memory>

namespace vardex {

// Requests from outside to end the program: on Linux SIGTERM (the session manager at logout, a
// plain `kill`), SIGINT (Ctrl+C in a terminal) and SIGHUP (its terminal went away). While an
// object of this class lives they no longer end the program on the spot, leaving its tray icon,
// its channel and its claim behind: `onRequest` is called on a thread of its own and hands the end
// to the program's event loop, which ends as after the user's own close. A second request of the
// same kind ends the program at once, in case its loop no longer turns. One object at a time.
class TerminationRequests {
public:
    explicit TerminationRequests(std::function<void()> onRequest);
    // The system's own handling of the requests again.
    ~TerminationRequests();
    TerminationRequests(const TerminationRequests&) = delete;
    TerminationRequests& operator=(const TerminationRequests&) = delete;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace vardex
