#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/unique_fd_linux.h"

// Private to the Linux files of this folder.
namespace vardex {

// The kernel's process events connector: a netlink socket on which the kernel reports every
// fork, exec, change of name and exit as it happens. Subscribing needs root or CAP_NET_ADMIN, and
// the program must live in the system's first user and process namespaces.
class ProcConnector {
public:
    struct Event {
        enum class Kind { Fork, Exec, Rename, Exit };
        Kind kind = Kind::Exec;
        std::int32_t pid = 0;     // the process (the new one of a fork)
        std::int32_t parent = 0;  // of a fork
        std::string name;         // of a rename: the name it took
    };

    // Subscribed, or nullptr with the reason in `error`.
    static std::unique_ptr<ProcConnector> subscribe(std::error_code& error);
    // Unsubscribes: older kernels keep producing events for a socket that merely closes.
    ~ProcConnector();
    ProcConnector(const ProcConnector&) = delete;
    ProcConnector& operator=(const ProcConnector&) = delete;

    // Ready to read when events wait.
    int fd() const { return m_socket.get(); }

    // The processes whose forks and exits are wanted; those of others are dropped in the kernel
    // from now on. Execs and changes of name come for every process.
    void follow(const std::vector<std::int32_t>& processes);

    enum class Read { Drained, Lost, Failed };
    // Appends the waiting events of whole processes (those of further threads are dropped in the
    // kernel already) until none waits. Lost: the kernel dropped events because they came faster
    // than they were read; those that follow are still read.
    Read read(std::vector<Event>& events);

private:
    explicit ProcConnector(UniqueFd socket) : m_socket(std::move(socket)) {}

    UniqueFd m_socket;
};

}  // namespace vardex
