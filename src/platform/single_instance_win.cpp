// One program per configuration file on Windows. The claim is a named mutex in the global
// namespace: the object lives as long as a handle to it is open, so a program that was killed
// leaves no claim behind, and one claim holds across the user's sessions. The channel is a named
// pipe. Both names carry the user's identity, both objects admit only the user and name the user
// as their owner: an object of the same name that another user made counts for nothing.
//
// On the pipe a request is one line; the answer is its length (four bytes, least significant
// first) followed by its bytes, after which the channel closes its end. A pipe that closes before
// the whole answer has come was dropped unanswered.

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/account_win.h"
#include "platform/error_win.h"
#include "platform/handle_win.h"
#include "platform/report.h"
#include "platform/single_instance.h"
#include "platform/single_instance_win.h"
#include "platform/text_win.h"

namespace vardex {
namespace {

using win::UniqueHandle;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// From connecting to the request's line end: a peer that is slower is no program of ours, and
// must not keep a place that a later start needs.
constexpr auto kRequestTimeLimit = 1s;
// From the request to the answer's last byte.
constexpr auto kAnswerTimeLimit = 5s;
constexpr std::size_t kMaxRequestBytes = 4096;
constexpr std::size_t kMaxPeers = 32;
constexpr DWORD kPipeBufferBytes = 4096;
// Between two tries to reach a program that holds the claim but does not listen yet.
constexpr auto kRetryPause = 50ms;

DWORD msUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<DWORD>(std::min<std::int64_t>(left.count(), 0x7FFFFFFF))
                            : 0;
}

// The user this program runs as: the binary identity and its text.
struct User {
    std::vector<unsigned char> sid;
    std::wstring text;
};

User currentUser() {
    User user;
    user.sid = win::currentUserSid();
    user.text = win::sidText(user.sid);
    return user;
}

// Whether the kernel object's owner is `sid`. The objects of this program name the user as
// their owner themselves: an elevated program's objects would otherwise belong to the
// Administrators group.
bool ownedBy(HANDLE object, PSID sid) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                          nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    const bool same = owner != nullptr && sid != nullptr && ::EqualSid(owner, sid);
    ::LocalFree(descriptor);
    return same;
}

// The path as the file system tells files apart: absolute and, as it ignores letter case, in
// upper case.
std::wstring pathKey(const std::string& path) {
    const std::wstring wide = win::widen(path.empty() ? std::string(".") : path);
    std::wstring full(::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr), L'\0');
    const DWORD length = full.empty()
                             ? 0
                             : ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()),
                                                  full.data(), nullptr);
    full = length > 0 && length < full.size() ? full.substr(0, length) : wide;
    std::wstring upper(full.size(), L'\0');
    if (!full.empty() &&
        ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, full.data(),
                        static_cast<int>(full.size()), upper.data(), static_cast<int>(upper.size()),
                        nullptr, nullptr, 0) == static_cast<int>(full.size())) {
        return upper;
    }
    return full;
}

// Owned by the user, who alone may open the object (elevated or not: both tokens carry the same
// user). The medium integrity label lets an unelevated start reach a program that runs
// elevated.
class OwnerOnly {
public:
    explicit OwnerOnly(const std::wstring& sid) {
        const std::wstring plain = L"O:" + sid + L"D:P(A;;GA;;;" + sid + L")";
        const std::wstring withLabel = plain + L"S:(ML;;NW;;;ME)";
        for (const std::wstring* text : {&withLabel, &plain}) {
            if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(
                    text->c_str(), SDDL_REVISION_1, &m_descriptor, nullptr)) {
                break;
            }
        }
        m_attributes.nLength = sizeof m_attributes;
        m_attributes.lpSecurityDescriptor = m_descriptor;
    }
    OwnerOnly(const OwnerOnly&) = delete;
    OwnerOnly& operator=(const OwnerOnly&) = delete;
    ~OwnerOnly() { ::LocalFree(m_descriptor); }

    // Null (the default rights) when no descriptor could be made.
    SECURITY_ATTRIBUTES* get() { return m_descriptor ? &m_attributes : nullptr; }

private:
    PSECURITY_DESCRIPTOR m_descriptor = nullptr;
    SECURITY_ATTRIBUTES m_attributes{};
};

UniqueHandle createPipeInstance(const std::wstring& name, const std::wstring& sid, bool first) {
    OwnerOnly security(sid);
    const DWORD openMode =
        PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
    return UniqueHandle(::CreateNamedPipeW(
        name.c_str(), openMode,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
        PIPE_UNLIMITED_INSTANCES, kPipeBufferBytes, kPipeBufferBytes, 0, security.get()));
}

// The length the frame announces, once its first four bytes have come.
std::optional<std::size_t> announcedLength(std::string_view bytes) {
    if (bytes.size() < 4) {
        return std::nullopt;
    }
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) {
        length |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    return length;
}

std::string framed(std::string_view answer) {
    std::string bytes(4, '\0');
    const auto length = static_cast<std::uint32_t>(answer.size());
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    }
    bytes.append(answer);
    return bytes;
}

// One read or write on a handle opened for overlapped use, given up at the deadline.
bool transfer(HANDLE pipe, bool write, char* buffer, DWORD size, DWORD& done,
              Clock::time_point deadline) {
    const UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) {
        return false;
    }
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.get();
    done = 0;
    const BOOL finished = write ? ::WriteFile(pipe, buffer, size, nullptr, &overlapped)
                                : ::ReadFile(pipe, buffer, size, nullptr, &overlapped);
    if (!finished && ::GetLastError() != ERROR_IO_PENDING) {
        return false;
    }
    if (!finished && ::WaitForSingleObject(event.get(), msUntil(deadline)) != WAIT_OBJECT_0) {
        ::CancelIoEx(pipe, &overlapped);
        ::GetOverlappedResult(pipe, &overlapped, &done, TRUE);
        return false;
    }
    return ::GetOverlappedResult(pipe, &overlapped, &done, FALSE) && (write || done > 0);
}

// Answers on their way from whichever thread gave them to the channel's thread.
struct Mailbox {
    std::mutex mutex;
    std::vector<std::pair<std::uint64_t, std::string>> answers;
    bool stopping = false;
    // Set while answers wait or the channel is to stop; the channel's thread resets it.
    UniqueHandle bell{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};

    void post(std::uint64_t peer, std::string answer) {
        const std::lock_guard lock(mutex);
        if (!stopping) {
            answers.emplace_back(peer, std::move(answer));
            ::SetEvent(bell.get());
        }
    }
    void stop() {
        const std::lock_guard lock(mutex);
        stopping = true;
        ::SetEvent(bell.get());
    }
};

// One connected later start, with at most one read or write of its pipe in flight.
struct Peer {
    // Request: its line is coming. Answer: the handler has it; a read in flight tells when the
    // peer hangs up. Sending: the answer is going out.
    enum class Stage { Request, Answer, Sending };

    Peer() = default;
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    ~Peer() { cancel(); }

    bool read() { return start(::ReadFile(pipe.get(), buffer, sizeof buffer, nullptr, arm())); }
    bool write() {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - sent, std::size_t{1} << 20));
        return start(::WriteFile(pipe.get(), bytes.data() + sent, chunk, nullptr, arm()));
    }
    bool done() const { return inFlight && ::WaitForSingleObject(event.get(), 0) == WAIT_OBJECT_0; }
    // The outcome of the operation that is done; false when it failed.
    bool result(DWORD& count) {
        inFlight = false;
        return ::GetOverlappedResult(pipe.get(), &overlapped, &count, FALSE) != 0;
    }
    // Ends the operation in flight; false when it had failed (the peer has gone).
    bool cancel() {
        if (!inFlight) {
            return true;
        }
        ::CancelIoEx(pipe.get(), &overlapped);
        DWORD count = 0;
        const bool ok = ::GetOverlappedResult(pipe.get(), &overlapped, &count, TRUE) != 0 ||
                        ::GetLastError() == ERROR_OPERATION_ABORTED;
        inFlight = false;
        return ok;
    }

    std::uint64_t id = 0;
    UniqueHandle pipe;
    UniqueHandle event{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    Stage stage = Stage::Request;
    Clock::time_point deadline;
    std::string bytes;  // the request as it comes in, then the answer as it goes out
    std::size_t sent = 0;
    char buffer[1024];

private:
    OVERLAPPED* arm() {
        overlapped = OVERLAPPED{};
        overlapped.hEvent = event.get();
        ::ResetEvent(event.get());
        return &overlapped;
    }
    bool start(BOOL finished) {
        inFlight = finished || ::GetLastError() == ERROR_IO_PENDING;
        return inFlight;
    }

    OVERLAPPED overlapped{};
    bool inFlight = false;
};

// The channel's thread: accepts peers, reads their requests, hands them to the handler and sends
// the answers back, all without waiting on any one peer.
class Server {
public:
    Server(UniqueHandle listening, std::wstring pipeName, std::wstring sid,
           SingleInstance::Handler handler, std::shared_ptr<Mailbox> mailbox)
        : m_listening(std::move(listening)),
          m_pipeName(std::move(pipeName)),
          m_sid(std::move(sid)),
          m_handler(std::move(handler)),
          m_mailbox(std::move(mailbox)) {}

    void run() {
        if (!m_connected) {
            reportFailure("later starts cannot reach this one", win::lastSystemError());
            return;
        }
        if (!acceptNext()) {
            return;
        }
        std::vector<HANDLE> waits;
        for (;;) {
            waits.assign({m_mailbox->bell.get()});
            if (m_listening) {
                waits.push_back(m_connected.get());
            }
            for (const Peer& peer : m_peers) {
                waits.push_back(peer.event.get());
            }
            const DWORD woke = ::WaitForMultipleObjects(
                static_cast<DWORD>(waits.size()), waits.data(), FALSE, msUntilFirstDeadline());
            if (woke == WAIT_FAILED) {
                reportFailure("the single-instance channel stops", win::lastSystemError());
                return;
            }
            for (auto peer = m_peers.begin(); peer != m_peers.end();) {
                peer = !peer->done() || serve(*peer) ? std::next(peer) : m_peers.erase(peer);
            }
            if (::WaitForSingleObject(m_mailbox->bell.get(), 0) == WAIT_OBJECT_0 &&
                !takeAnswers()) {
                return;
            }
            if (m_listening && ::WaitForSingleObject(m_connected.get(), 0) == WAIT_OBJECT_0) {
                takePeer();
            }
            const auto now = Clock::now();
            m_peers.remove_if([&](const Peer& p) { return p.deadline <= now; });
        }
    }

private:
    DWORD msUntilFirstDeadline() const {
        if (m_peers.empty()) {
            return INFINITE;
        }
        auto first = m_peers.front().deadline;
        for (const Peer& peer : m_peers) {
            first = std::min(first, peer.deadline);
        }
        return msUntil(first);
    }

    // Waits for the next peer on the listening instance; false when that cannot be done.
    bool acceptNext() {
        for (;;) {
            m_connect = OVERLAPPED{};
            m_connect.hEvent = m_connected.get();
            m_connectedAtOnce = false;
            ::ResetEvent(m_connected.get());
            if (::ConnectNamedPipe(m_listening.get(), &m_connect)) {
                m_connectedAtOnce = true;
                ::SetEvent(m_connected.get());
                return true;
            }
            switch (::GetLastError()) {
                case ERROR_IO_PENDING:
                    return true;
                case ERROR_PIPE_CONNECTED:  // connected between the creation and this call
                    m_connectedAtOnce = true;
                    ::SetEvent(m_connected.get());
                    return true;
                case ERROR_NO_DATA:
                    // A peer came and went before the channel looked (one that gave up waiting
                    // while the program started): the instance is free again once let go.
                    if (::DisconnectNamedPipe(m_listening.get())) {
                        continue;
                    }
                    [[fallthrough]];
                default:
                    reportFailure("later starts cannot reach this one", win::lastSystemError());
                    m_listening.reset();
                    return false;
            }
        }
    }

    void takePeer() {
        DWORD ignored = 0;
        const bool connected =
            m_connectedAtOnce ||
            ::GetOverlappedResult(m_listening.get(), &m_connect, &ignored, FALSE) != 0;
        UniqueHandle pipe = std::move(m_listening);
        // The next instance exists before this peer is served, so that a later start never finds
        // no pipe at all.
        m_listening = createPipeInstance(m_pipeName, m_sid, false);
        if (!m_listening) {
            reportFailure("later starts cannot reach this one", win::lastSystemError());
        } else {
            acceptNext();
        }
        if (!connected) {
            return;
        }
        if (m_peers.size() >= kMaxPeers) {
            // A peer that has not asked anything yet gives way to a new one, so that idle
            // connections cannot keep a later start out; one waiting for its answer keeps its
            // place.
            const auto idle = std::find_if(m_peers.begin(), m_peers.end(), [](const Peer& p) {
                return p.stage == Peer::Stage::Request;
            });
            if (idle == m_peers.end()) {
                return;
            }
            m_peers.erase(idle);
        }
        Peer& peer = m_peers.emplace_back();
        peer.id = ++m_lastId;
        peer.pipe = std::move(pipe);
        peer.deadline = Clock::now() + kRequestTimeLimit;
        if (!peer.event || !peer.read()) {
            m_peers.pop_back();
        }
    }

    // Goes on with a peer whose operation is done. False when the peer is done with or dropped.
    bool serve(Peer& peer) {
        DWORD count = 0;
        const bool ok = peer.result(count);
        switch (peer.stage) {
            case Peer::Stage::Request:
                return ok && count > 0 && takeRequestBytes(peer, count);
            case Peer::Stage::Answer:
                // Gone before its answer: the handler's work still happens, the answer is
                // dropped. Whatever else it sends after its line is ignored.
                return ok && peer.read();
            case Peer::Stage::Sending:
                if (!ok) {
                    return false;
                }
                peer.sent += count;
                // All out: closing the pipe ends the answer. What the peer has not read yet
                // stays in the pipe for it.
                return peer.sent < peer.bytes.size() && peer.write();
        }
        return false;
    }

    bool takeRequestBytes(Peer& peer, DWORD count) {
        peer.bytes.append(peer.buffer, count);
        const std::size_t end = peer.bytes.find('\n');
        if (end == std::string::npos) {
            return peer.bytes.size() <= kMaxRequestBytes && peer.read();
        }
        std::string request = peer.bytes.substr(0, end);
        peer.bytes.clear();
        peer.stage = Peer::Stage::Answer;
        peer.deadline = Clock::now() + kAnswerTimeLimit;
        handOver(std::move(request), peer.id);
        return peer.read();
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
        std::vector<std::pair<std::uint64_t, std::string>> answers;
        {
            const std::lock_guard lock(m_mailbox->mutex);
            if (m_mailbox->stopping) {
                return false;
            }
            ::ResetEvent(m_mailbox->bell.get());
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
            // The read that watched for the peer's going gives way to the answer.
            if (!peer->cancel()) {
                m_peers.erase(peer);
                continue;
            }
            peer->bytes = framed(answer);
            peer->stage = Peer::Stage::Sending;
            peer->deadline = Clock::now() + kAnswerTimeLimit;
            if (!peer->write()) {
                m_peers.erase(peer);
            }
        }
        return true;
    }

    UniqueHandle m_listening;
    UniqueHandle m_connected{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    OVERLAPPED m_connect{};
    bool m_connectedAtOnce = false;
    std::wstring m_pipeName;
    std::wstring m_sid;
    SingleInstance::Handler m_handler;
    std::shared_ptr<Mailbox> m_mailbox;
    std::list<Peer> m_peers;  // oldest first
    std::uint64_t m_lastId = 0;
};

}  // namespace

namespace win {

ChannelNames channelNames(const std::string& configPath, const std::string& channelFolder) {
    const User user = currentUser();
    if (user.text.empty()) {
        return {};
    }
    std::wstring key = pathKey(configPath);
    if (!channelFolder.empty()) {
        key += L"|" + pathKey(channelFolder);
    }
    const std::wstring name = widen(channelName(narrow(key))) + L"-" + user.text;
    return {L"Global\\" + name, L"\\\\.\\pipe\\" + name};
}

}  // namespace win

struct SingleInstance::State {
    std::string configPath;
    std::string channelFolder;
    User user;
    win::ChannelNames names;
    UniqueHandle claim;
    UniqueHandle listening;  // the first instance of the channel, until serve() takes it
    std::shared_ptr<Mailbox> mailbox;
    std::thread thread;

    void cannotTell(std::string_view why) {
        reportFailure("cannot tell whether another copy runs on " + configPath, why);
    }
};

SingleInstance::SingleInstance(std::string configPath, std::string channelFolder)
    : m_state(std::make_unique<State>()) {
    m_state->configPath = std::move(configPath);
    m_state->channelFolder = std::move(channelFolder);
}

SingleInstance::~SingleInstance() {
    if (m_state->thread.joinable()) {
        m_state->mailbox->stop();
        m_state->thread.join();
    }
}

bool SingleInstance::claim() {
    if (m_state->claim) {
        return true;
    }
    m_state->user = currentUser();
    m_state->names = win::channelNames(m_state->configPath, m_state->channelFolder);
    if (m_state->names.claim.empty()) {
        m_state->cannotTell("the user's identity is unknown");
        return true;
    }
    OwnerOnly security(m_state->user.text);
    UniqueHandle mutex(::CreateMutexW(security.get(), FALSE, m_state->names.claim.c_str()));
    const DWORD error = ::GetLastError();
    if (!mutex) {
        // Access denied: an object of that name that this user may not open, which is no claim
        // of the user's programs. Without the claim the program still runs as if alone.
        m_state->cannotTell(win::systemError(error).message());
        return true;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        if (ownedBy(mutex.get(), win::asSid(m_state->user.sid))) {
            return false;
        }
        m_state->cannotTell("another user holds the name of its claim");
        return true;
    }
    m_state->claim = std::move(mutex);
    // Without the channel the program still runs alone; only a later start cannot reach it.
    m_state->listening = createPipeInstance(m_state->names.pipe, m_state->user.text, true);
    if (!m_state->listening) {
        reportFailure("later starts cannot reach this one", win::lastSystemError());
    }
    return true;
}

void SingleInstance::serve(Handler handler) {
    if (!m_state->listening || m_state->thread.joinable() || !handler) {
        return;
    }
    m_state->mailbox = std::make_shared<Mailbox>();
    if (!m_state->mailbox->bell) {
        reportFailure("later starts cannot reach this one", win::lastSystemError());
        return;
    }
    try {
        m_state->thread =
            std::thread([server = std::make_shared<Server>(
                             std::move(m_state->listening), m_state->names.pipe, m_state->user.text,
                             std::move(handler), m_state->mailbox)] { server->run(); });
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
    const User user = currentUser();
    const win::ChannelNames names = win::channelNames(m_state->configPath, m_state->channelFolder);
    if (names.pipe.empty()) {
        return std::nullopt;
    }
    UniqueHandle pipe;
    // The program that holds the claim may not listen yet: it has only just started. Or every
    // instance of the channel is taken by other starts for a moment.
    for (;;) {
        // Identification only: whatever listens there cannot act as this program's user.
        pipe.reset(::CreateFileW(
            names.pipe.c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL, 0, nullptr,
            OPEN_EXISTING, FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
            nullptr));
        if (pipe) {
            break;
        }
        const DWORD error = ::GetLastError();
        if ((error != ERROR_FILE_NOT_FOUND && error != ERROR_PIPE_BUSY) ||
            Clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(
            std::min<Clock::duration>(kRetryPause, deadline - Clock::now()));
    }
    // Whatever listens there, only a program of this user hears the request.
    if (!ownedBy(pipe.get(), win::asSid(user.sid))) {
        return std::nullopt;
    }
    std::string bytes(request);
    bytes.push_back('\n');
    for (std::size_t sent = 0; sent < bytes.size();) {
        DWORD done = 0;
        if (!transfer(pipe.get(), true, bytes.data() + sent,
                      static_cast<DWORD>(bytes.size() - sent), done, deadline)) {
            return std::nullopt;
        }
        sent += done;
    }
    std::string answer;
    char buffer[4096];
    for (;;) {
        const auto length = announcedLength(answer);
        if (length && answer.size() >= 4 + *length) {
            return answer.substr(4, *length);
        }
        DWORD got = 0;
        if (!transfer(pipe.get(), false, buffer, sizeof buffer, got, deadline)) {
            return std::nullopt;  // dropped without an answer, or too late
        }
        answer.append(buffer, got);
    }
}

}  // namespace vardex
