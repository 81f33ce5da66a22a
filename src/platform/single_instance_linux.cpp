// Single instance on Linux: the claim is an flock on a lock file, which the kernel gives up when
// its program ends however it ends; the channel is a Unix-domain socket beside it. Both live in a
// folder that only the user can change, and the peers on both ends are checked to be the user.
//
// On the socket a request is one line; the answer is "+" followed by the answer's text up to the
// end of the connection. A connection that ends without the "+" was dropped unanswered.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "platform/report.h"
#include "platform/single_instance.h"
#include "platform/unique_fd_linux.h"

namespace vardex {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// From connecting to the request's line end: a peer that is slower is no program of ours, and
// must not keep a place that a later start needs.
constexpr auto kRequestTimeLimit = 1s;
// From the request to the answer's last byte.
constexpr auto kAnswerTimeLimit = 5s;
constexpr std::size_t kMaxRequestBytes = 4096;
constexpr std::size_t kMaxPeers = 32;
constexpr int kBacklog = 16;
// Between two tries to reach a program that holds the claim but does not listen yet.
constexpr auto kRetryPause = 50ms;
constexpr char kAnswered = '+';

std::string absolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        return path;
    }
    // The same file by another spelling ("./", "..", a link to its folder) is the same claim.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
    return (error ? absolute.lexically_normal() : canonical).string();
}

// Empty when nobody but the user can create, rename or remove names in the folder: a folder (not
// a link to one) of the user's own that neither its group nor others may write. Else why not.
std::string whyNotPrivate(const std::string& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        return lastSystemError().message();
    }
    if (!S_ISDIR(info.st_mode)) {
        return "not a folder";
    }
    if (info.st_uid != ::geteuid()) {
        return "it belongs to another user";
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return "other users may write in it";
    }
    return std::string();
}

// The folder of the claim and the channel, with `problem` set when it is not private. `create`:
// whether the folder in the temporary folder may be made (a claim makes it, a question only
// looks).
std::string channelFolder(const std::string& given, bool create, std::string& problem) {
    if (!given.empty()) {
        problem = whyNotPrivate(given);
        return given;
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && runtime[0] == '/' && whyNotPrivate(runtime).empty()) {
        return runtime;
    }
    const char* temporary = std::getenv("TMPDIR");
    const std::string folder =
        joinFolderAndName(temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp",
                          "vardex-" + std::to_string(::geteuid()));
    if (create && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        problem = lastSystemError().message();
        return folder;
    }
    problem = whyNotPrivate(folder);
    return folder;
}

bool socketAddress(const std::string& path, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

bool peerIsThisUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

// Waits until the descriptor is ready for `events` or the deadline has passed.
bool waitUntil(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (n > 0) {
            return true;
        }
        if (n == 0 || errno != EINTR) {
            return false;
        }
    }
}

enum class LockResult { Taken, Held, Failed };

LockResult takeLock(const std::string& path, UniqueFd& lock, std::error_code& error) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        struct stat held {};
        if ((!fd.valid() && errno != ELOOP) || (fd.valid() && ::fstat(fd.get(), &held) != 0)) {
            error = lastSystemError();
            return LockResult::Failed;
        }
        if (!fd.valid() || held.st_uid != ::geteuid()) {
            // A link, or a file of another user's (only root could have put it here): no claim of
            // this user's program, whoever holds a lock on it.
            ::unlink(path.c_str());
            continue;
        }
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                return LockResult::Held;
            }
            error = lastSystemError();
            return LockResult::Failed;
        }
        // The program that held the lock removes the file as it ends; when that happened between
        // the open and the lock, this is a lock on a file that nobody else will look at.
        struct stat now {};
        if (::stat(path.c_str(), &now) == 0 && now.st_dev == held.st_dev &&
            now.st_ino == held.st_ino) {
            lock = std::move(fd);
            return LockResult::Taken;
        }
    }
    error = std::make_error_code(std::errc::resource_unavailable_try_again);
    return LockResult::Failed;
}

// Answers on their way from whichever thread gave them to the channel's thread.
struct Mailbox {
    std::mutex mutex;
    std::vector<std::pair<std::uint64_t, std::string>> answers;
    bool stopping = false;
    UniqueFd bell{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};

    void post(std::uint64_t peer, std::string answer) {
        const std::lock_guard lock(mutex);
        if (!stopping) {
            answers.emplace_back(peer, std::move(answer));
            ring();
        }
    }
    void stop() {
        const std::lock_guard lock(mutex);
        stopping = true;
        ring();
    }
    void ring() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(bell.get(), &one, sizeof one);
    }
};

struct Peer {
    enum class Stage { Request, Answer, Sending };

    std::uint64_t id = 0;
    UniqueFd fd;
    Stage stage = Stage::Request;
    Clock::time_point deadline;
    std::string bytes;  // the request as it comes in, then the answer as it goes out
    std::size_t sent = 0;
};

// The channel's thread: accepts peers, reads their requests, hands them to the handler and sends
// the answers back, all without blocking on any one peer.
class Server {
public:
    Server(int listener, SingleInstance::Handler handler, std::shared_ptr<Mailbox> mailbox)
        : m_listener(listener), m_handler(std::move(handler)), m_mailbox(std::move(mailbox)) {}

    void run() {
        std::vector<pollfd> fds;
        for (;;) {
            fds.clear();
            fds.push_back({m_mailbox->bell.get(), POLLIN, 0});
            fds.push_back({m_listener, POLLIN, 0});
            for (const Peer& peer : m_peers) {
                const short events = peer.stage == Peer::Stage::Request   ? POLLIN
                                     : peer.stage == Peer::Stage::Sending ? POLLOUT
                                                                          : 0;
                fds.push_back({peer.fd.get(), events, 0});
            }
            if (::poll(fds.data(), fds.size(), msUntilFirstDeadline()) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                reportFailure("the single-instance channel stops", lastSystemError());
                return;
            }
            auto peer = m_peers.begin();
            for (std::size_t i = 2; i < fds.size(); ++i) {
                peer = serve(*peer, fds[i].revents) ? std::next(peer) : m_peers.erase(peer);
            }
            if ((fds[0].revents & POLLIN) != 0 && !takeAnswers()) {
                return;
            }
            if ((fds[1].revents & POLLIN) != 0) {
                acceptPeers();
            }
            const auto now = Clock::now();
            m_peers.remove_if([&](const Peer& p) { return p.deadline <= now; });
        }
    }

private:
    int msUntilFirstDeadline() const {
        if (m_peers.empty()) {
            return -1;
        }
        auto first = m_peers.front().deadline;
        for (const Peer& peer : m_peers) {
            first = std::min(first, peer.deadline);
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(first - Clock::now());
        return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
    }

    // False when the peer is done with or dropped.
    bool serve(Peer& peer, short revents) {
        switch (peer.stage) {
            case Peer::Stage::Request:
                return revents == 0 || readRequest(peer);
            case Peer::Stage::Answer:
                // Gone before its answer: the handler's work still happens, the answer is dropped.
                return (revents & (POLLHUP | POLLERR)) == 0;
            case Peer::Stage::Sending:
                return revents == 0 || sendAnswer(peer);
        }
        return false;
    }

    void acceptPeers() {
        for (;;) {
            UniqueFd fd(::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (!fd.valid()) {
                return;
            }
            if (!peerIsThisUser(fd.get())) {
                continue;
            }
            if (m_peers.size() >= kMaxPeers) {
                // A peer that has not asked anything yet gives way to a new one, so that idle
                // connections cannot keep a later start out; one waiting for its answer keeps
                // its place.
                const auto idle = std::find_if(m_peers.begin(), m_peers.end(), [](const Peer& p) {
                    return p.stage == Peer::Stage::Request;
                });
                if (idle == m_peers.end()) {
                    continue;
                }
                m_peers.erase(idle);
            }
            Peer& peer = m_peers.emplace_back();
            peer.id = ++m_lastId;
            peer.fd = std::move(fd);
            peer.deadline = Clock::now() + kRequestTimeLimit;
        }
    }

    bool readRequest(Peer& peer) {
        char buffer[1024];
        for (;;) {
            const ssize_t n = ::recv(peer.fd.get(), buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return true;  // the rest of the line comes later
            }
            if (n <= 0) {
                return false;  // gone, or failed, before its line was whole
            }
            peer.bytes.append(buffer, static_cast<std::size_t>(n));
            const std::size_t end = peer.bytes.find('\n');
            if (end != std::string::npos) {
                std::string request = peer.bytes.substr(0, end);
                peer.bytes.clear();
                peer.stage = Peer::Stage::Answer;
                peer.deadline = Clock::now() + kAnswerTimeLimit;
                handOver(std::move(request), peer.id);
                return true;
            }
            if (peer.bytes.size() > kMaxRequestBytes) {
                return false;
            }
        }
    }

    void handOver(std::string request, std::uint64_t id) {
        SingleInstance::Reply reply = [mailbox = std::weak_ptr<Mailbox>(m_mailbox),
                                       id](std::string answer) {
            if (const auto box = mailbox.lock()) {
                box->post(id, std::move(answer));
            }
        };
        try {
            m_handler(std::move(request), std::move(reply));
        } catch (const std::exception& error) {
            reportFailure("a request of another start failed", error.what());
        }
    }

    // False when the channel is to stop.
    bool takeAnswers() {
        std::uint64_t rings = 0;
        [[maybe_unused]] const ssize_t n = ::read(m_mailbox->bell.get(), &rings, sizeof rings);
        std::vector<std::pair<std::uint64_t, std::string>> answers;
        {
            const std::lock_guard lock(m_mailbox->mutex);
            if (m_mailbox->stopping) {
                return false;
            }
            answers.swap(m_mailbox->answers);
        }
        for (auto& [answered, answer] : answers) {
            const std::uint64_t id = answered;
            const auto peer = std::find_if(m_peers.begin(), m_peers.end(), [id](const Peer& p) {
                return p.id == id && p.stage == Peer::Stage::Answer;
            });
            if (peer == m_peers.end()) {
                continue;  // dropped meanwhile, or answered twice
            }
            peer->bytes = kAnswered + std::move(answer);
            peer->stage = Peer::Stage::Sending;
            peer->deadline = Clock::now() + kAnswerTimeLimit;
            if (!sendAnswer(*peer)) {
                m_peers.erase(peer);
            }
        }
        return true;
    }

    // False once the whole answer is out (the end of the connection ends it) or the peer failed.
    bool sendAnswer(Peer& peer) {
        while (peer.sent < peer.bytes.size()) {
            const ssize_t n = ::send(peer.fd.get(), peer.bytes.data() + peer.sent,
                                     peer.bytes.size() - peer.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return true;
            }
            if (n < 0) {
                return false;
            }
            peer.sent += static_cast<std::size_t>(n);
        }
        return false;
    }

    int m_listener;
    SingleInstance::Handler m_handler;
    std::shared_ptr<Mailbox> m_mailbox;
    std::list<Peer> m_peers;  // oldest first
    std::uint64_t m_lastId = 0;
};

// The paths of the claim and the channel of one configuration file. Empty folder when no private
// folder can be had; then `problem` says why.
struct ChannelPaths {
    std::string folder;
    std::string lock;
    std::string socket;
};

ChannelPaths channelPaths(const std::string& configPath, const std::string& given, bool create,
                          std::string& problem) {
    ChannelPaths paths;
    paths.folder = channelFolder(given, create, problem);
    const std::string name = channelName(absolutePath(configPath));
    paths.lock = joinFolderAndName(paths.folder, name + ".lock");
    paths.socket = joinFolderAndName(paths.folder, name + ".sock");
    return paths;
}

}  // namespace

struct SingleInstance::State {
    std::string configPath;
    std::string givenFolder;
    ChannelPaths paths;
    UniqueFd lock;
    UniqueFd listener;
    std::shared_ptr<Mailbox> mailbox;
    std::thread thread;

    bool listen();
};

bool SingleInstance::State::listen() {
    sockaddr_un address;
    if (!socketAddress(paths.socket, address)) {
        reportFailure("later starts cannot reach this one: " + paths.socket,
                      "the path is too long for a socket");
        return false;
    }
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    // A socket left behind by a program that was killed would make bind fail; the lock says that
    // no program uses it.
    ::unlink(paths.socket.c_str());
    // No connection gets through before listen(), so the socket's rights can still be narrowed
    // to the user alone after bind.
    if (!fd.valid() ||
        ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(paths.socket.c_str(), 0600) != 0 || ::listen(fd.get(), kBacklog) != 0) {
        reportFailure("later starts cannot reach this one: " + paths.socket, lastSystemError());
        ::unlink(paths.socket.c_str());
        return false;
    }
    listener = std::move(fd);
    return true;
}

SingleInstance::SingleInstance(std::string configPath, std::string channelFolder)
    : m_state(std::make_unique<State>()) {
    m_state->configPath = std::move(configPath);
    m_state->givenFolder = std::move(channelFolder);
}

SingleInstance::~SingleInstance() {
    if (m_state->thread.joinable()) {
        m_state->mailbox->stop();
        m_state->thread.join();
    }
    if (m_state->listener.valid()) {
        m_state->listener.reset();
        ::unlink(m_state->paths.socket.c_str());
    }
    if (m_state->lock.valid()) {
        // Removed while still held, so that no later start can take a lock on a file that is
        // about to go (takeLock checks for this).
        ::unlink(m_state->paths.lock.c_str());
        m_state->lock.reset();
    }
}

bool SingleInstance::claim() {
    if (m_state->lock.valid()) {
        return true;
    }
    std::string problem;
    m_state->paths = channelPaths(m_state->configPath, m_state->givenFolder, true, problem);
    if (!problem.empty()) {
        reportFailure("cannot tell whether another copy runs on " + m_state->configPath +
                          ": folder " + m_state->paths.folder,
                      problem);
        return true;
    }
    std::error_code error;
    switch (takeLock(m_state->paths.lock, m_state->lock, error)) {
        case LockResult::Held:
            return false;
        case LockResult::Failed:
            reportFailure("cannot tell whether another copy runs on " + m_state->configPath + ": " +
                              m_state->paths.lock,
                          error);
            return true;
        case LockResult::Taken:
            break;
    }
    // Without the channel the program still runs alone; only a later start cannot reach it.
    m_state->listen();
    return true;
}

void SingleInstance::serve(Handler handler) {
    if (!m_state->listener.valid() || m_state->thread.joinable() || !handler) {
        return;
    }
    m_state->mailbox = std::make_shared<Mailbox>();
    if (!m_state->mailbox->bell.valid()) {
        reportFailure("later starts cannot reach this one", lastSystemError());
        return;
    }
    try {
        m_state->thread =
            std::thread([server = Server(m_state->listener.get(), std::move(handler),
                                         m_state->mailbox)]() mutable { server.run(); });
    } catch (const std::system_error& error) {
        reportFailure("later starts cannot reach this one", error.code());
    }
}

std::optional<std::string> SingleInstance::ask(std::string_view request,
                                               std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    if (request.find('\n') != std::string_view::npos) {
        return std::nullopt;
    }
    std::string problem;
    const ChannelPaths paths =
        channelPaths(m_state->configPath, m_state->givenFolder, false, problem);
    sockaddr_un address;
    if (!problem.empty() || !socketAddress(paths.socket, address)) {
        return std::nullopt;
    }
    UniqueFd fd;
    // The program that holds the claim may not listen yet: it has only just started.
    for (;;) {
        fd.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!fd.valid()) {
            return std::nullopt;
        }
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            break;
        }
        if ((errno != ENOENT && errno != ECONNREFUSED && errno != EAGAIN) ||
            Clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(
            std::min<Clock::duration>(kRetryPause, deadline - Clock::now()));
    }
    // Whatever listens there, only a program of this user hears the request.
    if (!peerIsThisUser(fd.get())) {
        return std::nullopt;
    }
    std::string bytes(request);
    bytes.push_back('\n');
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n =
            ::send(fd.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if ((n < 0 && errno != EAGAIN && errno != EINTR) ||
                   !waitUntil(fd.get(), POLLOUT, deadline)) {
            return std::nullopt;
        }
    }
    std::string answer;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            answer.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if ((errno != EAGAIN && errno != EINTR) || !waitUntil(fd.get(), POLLIN, deadline)) {
            return std::nullopt;
        }
    }
    if (answer.empty() || answer.front() != kAnswered) {
        return std::nullopt;  // dropped without an answer
    }
    answer.erase(0, 1);
    return answer;
}

}  // namespace vardex
