// The process events connector. Every message is a netlink header, a connector header and one
// proc_event; a filter on the socket lets only the events of whole processes through, so that the
// threads of busy programs cost this program nothing.
#include "platform/proc_connector_linux.h"

#include <arpa/inet.h>
#include <linux/cn_proc.h>
#include <linux/connector.h>
#include <linux/filter.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <random>

namespace vardex {
namespace {

constexpr std::size_t kEventAt = NLMSG_HDRLEN + sizeof(cn_msg);

// The values of proc_event's `what`, part of the kernel's interface. Headers of different ages
// declare them inside or outside the structure, so they are spelled out here.
constexpr std::uint32_t kAnswer = 0x00000000;
constexpr std::uint32_t kFork = 0x00000001;
constexpr std::uint32_t kExec = 0x00000002;
constexpr std::uint32_t kRename = 0x00000200;
constexpr std::uint32_t kExit = 0x80000000;

constexpr std::uint32_t at(std::size_t fieldOffset) {
    return static_cast<std::uint32_t>(kEventAt + fieldOffset);
}
constexpr std::uint32_t kWhatAt = at(offsetof(proc_event, what));
constexpr std::uint32_t kChildAt = at(offsetof(proc_event, event_data.fork.child_pid));
constexpr std::uint32_t kChildGroupAt = at(offsetof(proc_event, event_data.fork.child_tgid));
constexpr std::uint32_t kParentGroupAt = at(offsetof(proc_event, event_data.fork.parent_tgid));
// exec, comm and exit share this layout: the thread, then its group.
constexpr std::uint32_t kThreadAt = at(offsetof(proc_event, event_data.exit.process_pid));
constexpr std::uint32_t kGroupAt = at(offsetof(proc_event, event_data.exit.process_tgid));

// Beyond this many followed processes, the forks and exits of all pass.
constexpr std::size_t kMaxFollowed = 512;

// The socket's filter, in classic BPF. It lets through the answer to the subscription, the execs
// and changes of name of whole processes (what a process is now called is not in the event), and
// the forks and exits of the followed processes only: on a busy machine most events are the
// starts and ends of programs of other names, and threads of busy programs come and go all the
// time. BPF loads words in network byte order; the fields are in the host's, so constants are
// compared in network order, and identifier fields only with each other. Jumps go forward only.
std::vector<sock_filter> eventFilter(const std::vector<std::int32_t>& followed) {
    const auto k = [](std::uint32_t value) { return htonl(value); };
    constexpr std::uint16_t kLoad = BPF_LD | BPF_W | BPF_ABS;
    constexpr std::uint16_t kIfEqual = BPF_JMP | BPF_JEQ | BPF_K;
    constexpr std::uint16_t kIfSame = BPF_JMP | BPF_JEQ | BPF_X;
    constexpr std::uint16_t kJump = BPF_JMP | BPF_JA;
    constexpr std::uint16_t kReturn = BPF_RET | BPF_K;
    constexpr std::uint32_t kAccept = 0xffffffff;
    std::vector<sock_filter> program = {
        /* 0 */ BPF_STMT(kLoad, kWhatAt),
        /* 1 */ BPF_JUMP(kIfEqual, k(kFork), 4, 0),
        /* 2 */ BPF_JUMP(kIfEqual, k(kExec), 9, 0),
        /* 3 */ BPF_JUMP(kIfEqual, k(kRename), 8, 0),
        /* 4 */ BPF_JUMP(kIfEqual, k(kExit), 11, 0),
        // The answer to the subscription.
        /* 5 */ BPF_JUMP(kIfEqual, k(kAnswer), 14, 15),
        // A fork makes a process when the child leads its thread group; it matters when the
        // parent is followed.
        /* 6 */ BPF_STMT(kLoad, kChildAt),
        /* 7 */ BPF_STMT(BPF_MISC | BPF_TAX, 0),
        /* 8 */ BPF_STMT(kLoad, kChildGroupAt),
        /* 9 */ BPF_JUMP(kIfSame, 0, 0, 11),
        /* 10 */ BPF_STMT(kLoad, kParentGroupAt),
        /* 11 */ BPF_STMT(kJump, 10),
        // An exec or a change of name concerns a process when its thread leads the group.
        /* 12 */ BPF_STMT(kLoad, kThreadAt),
        /* 13 */ BPF_STMT(BPF_MISC | BPF_TAX, 0),
        /* 14 */ BPF_STMT(kLoad, kGroupAt),
        /* 15 */ BPF_JUMP(kIfSame, 0, 4, 5),
        // So does an exit, which matters when the process is followed.
        /* 16 */ BPF_STMT(kLoad, kThreadAt),
        /* 17 */ BPF_STMT(BPF_MISC | BPF_TAX, 0),
        /* 18 */ BPF_STMT(kLoad, kGroupAt),
        /* 19 */ BPF_JUMP(kIfSame, 0, 2, 1),
        /* 20 */ BPF_STMT(kReturn, kAccept),
        /* 21 */ BPF_STMT(kReturn, 0),
        // 22 on: the process in A is looked for among the followed ones.
    };
    if (followed.size() > kMaxFollowed) {
        program.push_back(BPF_STMT(kReturn, kAccept));
        return program;
    }
    for (const std::int32_t pid : followed) {
        program.push_back(BPF_JUMP(kIfEqual, k(static_cast<std::uint32_t>(pid)), 0, 1));
        program.push_back(BPF_STMT(kReturn, kAccept));
    }
    program.push_back(BPF_STMT(kReturn, 0));
    return program;
}

bool attachFilter(int socket, const std::vector<std::int32_t>& followed) {
    std::vector<sock_filter> filter = eventFilter(followed);
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return ::setsockopt(socket, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

bool sendControl(int socket, proc_cn_mcast_op op, std::uint32_t ack) {
    const std::uint32_t value = op;
    alignas(nlmsghdr) char buf[NLMSG_SPACE(sizeof(cn_msg) + sizeof value)] = {};
    auto* header = reinterpret_cast<nlmsghdr*>(buf);
    header->nlmsg_len = NLMSG_LENGTH(sizeof(cn_msg) + sizeof value);
    header->nlmsg_type = NLMSG_DONE;
    auto* connector = static_cast<cn_msg*>(NLMSG_DATA(header));
    connector->id.idx = CN_IDX_PROC;
    connector->id.val = CN_VAL_PROC;
    connector->ack = ack;
    connector->len = sizeof value;
    std::memcpy(connector->data, &value, sizeof value);
    return ::send(socket, buf, header->nlmsg_len, MSG_NOSIGNAL) ==
           static_cast<ssize_t>(header->nlmsg_len);
}

// Events are read with the socket's buffer enlarged where allowed: a burst of starts must not
// overflow it at once. Root may go beyond the system's limit for ordinary sockets.
void enlargeReceiveBuffer(int socket) {
    const int bytes = 1 << 20;
    if (::setsockopt(socket, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0) {
        ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    }
}

// The kernel answers the subscription with an event that carries the request's acknowledgement
// number plus one and the outcome. Other listeners' answers and events that come meanwhile are
// passed over. A kernel that ignores the request (the program lives in a
// namespace of its own) does not answer at all.
std::error_code awaitAnswer(int socket, std::uint32_t ack) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(500);
    alignas(nlmsghdr) char buf[4096];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return std::make_error_code(std::errc::timed_out);
        }
        pollfd p{socket, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) {
            return std::error_code(errno, std::generic_category());
        }
        if (ready <= 0) {
            continue;
        }
        const ssize_t n = ::recv(socket, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == ENOBUFS) {
                continue;
            }
            return std::error_code(errno, std::generic_category());
        }
        const auto* header = reinterpret_cast<const nlmsghdr*>(buf);
        int length = static_cast<int>(n);
        for (; NLMSG_OK(header, length); header = NLMSG_NEXT(header, length)) {
            if (header->nlmsg_len < NLMSG_LENGTH(sizeof(cn_msg) + sizeof(proc_event))) {
                continue;
            }
            const auto* connector = static_cast<const cn_msg*>(NLMSG_DATA(header));
            proc_event event;
            std::memcpy(&event, connector->data, sizeof event);
            if (static_cast<std::uint32_t>(event.what) == kAnswer && connector->ack == ack + 1) {
                return event.event_data.ack.err == 0
                           ? std::error_code()
                           : std::error_code(static_cast<int>(event.event_data.ack.err),
                                             std::generic_category());
            }
        }
    }
}

}  // namespace

std::unique_ptr<ProcConnector> ProcConnector::subscribe(std::error_code& error) {
    UniqueFd socket(
        ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_CONNECTOR));
    if (!socket.valid()) {
        error = lastSystemError();
        return nullptr;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = CN_IDX_PROC;
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = lastSystemError();
        return nullptr;
    }
    // Without the filter every thread's start and end would wake the program: worth having, not
    // worth failing for. Nothing is followed yet.
    attachFilter(socket.get(), {});
    enlargeReceiveBuffer(socket.get());

    std::random_device random;
    const std::uint32_t ack = random();
    if (!sendControl(socket.get(), PROC_CN_MCAST_LISTEN, ack)) {
        error = lastSystemError();
        return nullptr;
    }
    error = awaitAnswer(socket.get(), ack);
    if (error) {
        sendControl(socket.get(), PROC_CN_MCAST_IGNORE, ack);
        return nullptr;
    }
    return std::unique_ptr<ProcConnector>(new ProcConnector(std::move(socket)));
}

ProcConnector::~ProcConnector() {
    sendControl(m_socket.get(), PROC_CN_MCAST_IGNORE, 0);
}

void ProcConnector::follow(const std::vector<std::int32_t>& processes) {
    attachFilter(m_socket.get(), processes);
}

ProcConnector::Read ProcConnector::read(std::vector<Event>& events) {
    alignas(nlmsghdr) char buf[8192];
    Read result = Read::Drained;
    for (;;) {
        sockaddr_nl from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(m_socket.get(), buf, sizeof buf, MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == ENOBUFS) {
                result = Read::Lost;
                continue;
            }
            return errno == EAGAIN ? result : Read::Failed;
        }
        if (from.nl_pid != 0) {
            continue;  // only the kernel speaks for the connector
        }
        const auto* header = reinterpret_cast<const nlmsghdr*>(buf);
        int length = static_cast<int>(n);
        for (; NLMSG_OK(header, length); header = NLMSG_NEXT(header, length)) {
            if (header->nlmsg_len < NLMSG_LENGTH(sizeof(cn_msg) + sizeof(proc_event))) {
                continue;
            }
            const auto* connector = static_cast<const cn_msg*>(NLMSG_DATA(header));
            if (connector->id.idx != CN_IDX_PROC || connector->id.val != CN_VAL_PROC) {
                continue;
            }
            proc_event event;
            std::memcpy(&event, connector->data, sizeof event);
            const auto& data = event.event_data;
            switch (static_cast<std::uint32_t>(event.what)) {
                case kFork:
                    if (data.fork.child_pid == data.fork.child_tgid) {
                        events.push_back(
                            {Event::Kind::Fork, data.fork.child_tgid, data.fork.parent_tgid, {}});
                    }
                    break;
                case kExec:
                    if (data.exec.process_pid == data.exec.process_tgid) {
                        events.push_back({Event::Kind::Exec, data.exec.process_tgid, 0, {}});
                    }
                    break;
                case kRename:
                    if (data.comm.process_pid == data.comm.process_tgid) {
                        events.push_back(
                            {Event::Kind::Rename, data.comm.process_tgid, 0,
                             std::string(data.comm.comm,
                                         ::strnlen(data.comm.comm, sizeof data.comm.comm))});
                    }
                    break;
                case kExit:
                    if (data.exit.process_pid == data.exit.process_tgid) {
                        events.push_back({Event::Kind::Exit, data.exit.process_tgid, 0, {}});
                    }
                    break;
                default:
                    break;
            }
        }
    }
}

}  // namespace vardex
