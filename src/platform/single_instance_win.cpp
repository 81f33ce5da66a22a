// One program per configuration file on Windows. The claim is a named mutex: the object lives as
// long as a handle to it is open, so a program that was killed leaves no claim behind. Requests
// travel over a named pipe, one message each way; both objects carry the user's identity in their
// names and admit only that user.

#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/handle_win.h"
#include "platform/single_instance.h"
#include "platform/text_win.h"

namespace vardex {
namespace {

using win::UniqueHandle;
using Deadline = std::chrono::steady_clock::time_point;

// A request longer than this is no request of ours.
constexpr DWORD kMaxRequestBytes = 256;
constexpr DWORD kPipeBufferBytes = 4096;
// How long the channel waits for a request's text, its answer, and the asking side's reading.
constexpr auto kReadRequestLimit = std::chrono::seconds(2);
constexpr auto kAnswerLimit = std::chrono::seconds(3);
constexpr auto kDeliverLimit = std::chrono::seconds(2);

Deadline after(std::chrono::steady_clock::duration span) {
    return std::chrono::steady_clock::now() + span;
}

DWORD remainingMs(Deadline deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
}

std::wstring currentUserSid() {
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) {
        return {};
    }
    UniqueHandle token(raw);
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
        return {};
    }
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
        return {};
    }
    std::wstring sid(text);
    ::LocalFree(text);
    return sid;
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

// FNV-1a over the UTF-16 units: names only need to differ for different files.
std::wstring hashText(std::wstring_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (wchar_t unit : text) {
        hash = (hash ^ static_cast<std::uint16_t>(unit)) * 1099511628211ull;
    }
    wchar_t digits[17];
    for (int i = 15; i >= 0; --i) {
        digits[i] = L"0123456789abcdef"[hash & 0xF];
        hash >>= 4;
    }
    digits[16] = L'\0';
    return digits;
}

// Only the user (elevated or not: both tokens carry the same user) may open the object; the
// medium integrity label lets an unelevated start reach a program that runs elevated.
class OwnerOnly {
public:
    explicit OwnerOnly(const std::wstring& sid) {
        if (sid.empty()) {
            return;
        }
        const std::wstring withLabel = L"D:P(A;;GA;;;" + sid + L")S:(ML;;NW;;;ME)";
        const std::wstring plain = L"D:P(A;;GA;;;" + sid + L")";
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

enum class IoResult { Done, Failed, TimedOut, Stopped };

// One read or write on a handle opened for overlapped use, ended at the deadline or when `stop`
// is signalled.
IoResult overlappedIo(HANDLE handle, bool write, void* buffer, DWORD size, DWORD& done,
                      Deadline deadline, HANDLE stop = nullptr) {
    UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) {
        return IoResult::Failed;
    }
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.get();
    done = 0;
    const BOOL finished = write ? ::WriteFile(handle, buffer, size, nullptr, &overlapped)
                                : ::ReadFile(handle, buffer, size, nullptr, &overlapped);
    if (!finished && ::GetLastError() != ERROR_IO_PENDING) {
        return IoResult::Failed;
    }
    if (!finished) {
        const HANDLE waits[2] = {event.get(), stop};
        const DWORD woke =
            ::WaitForMultipleObjects(stop ? 2 : 1, waits, FALSE, remainingMs(deadline));
        if (woke != WAIT_OBJECT_0) {
            ::CancelIoEx(handle, &overlapped);
            ::GetOverlappedResult(handle, &overlapped, &done, TRUE);
            return woke == WAIT_OBJECT_0 + 1 ? IoResult::Stopped : IoResult::TimedOut;
        }
    }
    return ::GetOverlappedResult(handle, &overlapped, &done, FALSE) ? IoResult::Done
                                                                    : IoResult::Failed;
}

// Reads until `complete` says the bytes so far are whole, or more than `limit` have come.
template <typename Complete>
std::optional<std::string> readUntil(HANDLE pipe, Complete complete, std::size_t limit,
                                     Deadline deadline, HANDLE stop = nullptr) {
    std::string bytes;
    char buffer[kPipeBufferBytes];
    while (!complete(bytes)) {
        DWORD got = 0;
        if (overlappedIo(pipe, false, buffer, sizeof buffer, got, deadline, stop) !=
                IoResult::Done ||
            got == 0) {
            return std::nullopt;
        }
        bytes.append(buffer, got);
        if (bytes.size() > limit) {
            return std::nullopt;
        }
    }
    return bytes;
}

bool writeAll(HANDLE pipe, std::string_view bytes, Deadline deadline, HANDLE stop = nullptr) {
    std::string copy(bytes);
    std::size_t sent = 0;
    while (sent < copy.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(copy.size() - sent, 1 << 20));
        if (overlappedIo(pipe, true, copy.data() + sent, chunk, written, deadline, stop) !=
                IoResult::Done ||
            written == 0) {
            return false;
        }
        sent += written;
    }
    return true;
}

// The talk on the pipe: a request is one line; an answer is its length (four bytes, least
// significant first) followed by its bytes.
std::string framedAnswer(std::string_view answer) {
    std::string framed(4, '\0');
    const auto length = static_cast<std::uint32_t>(answer.size());
    for (int i = 0; i < 4; ++i) {
        framed[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    }
    framed.append(answer);
    return framed;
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

// Where an answer meets the channel thread that waits for it. Shared, so that an answer that
// comes after the wait has given up still has somewhere to go.
struct PendingAnswer {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<std::string> answer;
};

}  // namespace

struct SingleInstance::State {
    std::wstring mutexName;
    std::wstring pipeName;
    std::wstring sid;
    UniqueHandle claim;
    UniqueHandle stop{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::thread server;

    UniqueHandle createPipeInstance(bool first) {
        OwnerOnly security(sid);
        const DWORD openMode =
            PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
        return UniqueHandle(::CreateNamedPipeW(
            pipeName.c_str(), openMode,
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
            PIPE_UNLIMITED_INSTANCES, kPipeBufferBytes, kPipeBufferBytes, 0, security.get()));
    }

    // True when a client connected; false when asked to stop or the pipe failed.
    bool waitForClient(HANDLE pipe) {
        UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        OVERLAPPED overlapped{};
        overlapped.hEvent = event.get();
        if (::ConnectNamedPipe(pipe, &overlapped)) {
            return true;
        }
        switch (::GetLastError()) {
            case ERROR_PIPE_CONNECTED:  // connected between creation and this call
                return true;
            case ERROR_IO_PENDING:
                break;
            default:
                return false;
        }
        const HANDLE waits[2] = {event.get(), stop.get()};
        if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
            ::CancelIoEx(pipe, &overlapped);
            DWORD ignored = 0;
            ::GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
            return false;
        }
        DWORD ignored = 0;
        return ::GetOverlappedResult(pipe, &overlapped, &ignored, FALSE) != 0;
    }

    void answerOne(HANDLE pipe, const Handler& handler) {
        auto request = readUntil(
            pipe, [](std::string_view bytes) { return bytes.find('\n') != std::string_view::npos; },
            kMaxRequestBytes, after(kReadRequestLimit), stop.get());
        if (!request) {
            return;
        }
        request->resize(request->find('\n'));
        if (!request->empty() && request->back() == '\r') {
            request->pop_back();
        }
        auto pending = std::make_shared<PendingAnswer>();
        handler(std::move(*request), [pending](std::string answer) {
            const std::lock_guard lock(pending->mutex);
            if (!pending->answer) {
                pending->answer = std::move(answer);
                pending->ready.notify_all();
            }
        });
        std::string answer;
        {
            std::unique_lock lock(pending->mutex);
            const Deadline deadline = after(kAnswerLimit);
            // In slices, so that a program that ends meanwhile is not kept waiting.
            while (!pending->answer) {
                if (std::chrono::steady_clock::now() >= deadline ||
                    ::WaitForSingleObject(stop.get(), 0) == WAIT_OBJECT_0) {
                    return;
                }
                pending->ready.wait_for(lock, std::chrono::milliseconds(50));
            }
            answer = *pending->answer;
        }
        const Deadline deliver = after(kDeliverLimit);
        if (!writeAll(pipe, framedAnswer(answer), deliver, stop.get())) {
            return;
        }
        // The asking side closes once it has read everything; closing first would throw the
        // answer away.
        char ignored[16];
        DWORD got = 0;
        while (overlappedIo(pipe, false, ignored, sizeof ignored, got, deliver, stop.get()) ==
               IoResult::Done) {
        }
    }

    void serveLoop(const Handler& handler) {
        UniqueHandle pipe = createPipeInstance(true);
        if (!pipe) {
            win::reportError("cannot open the channel for later starts", ::GetLastError());
            return;
        }
        while (waitForClient(pipe.get())) {
            // The next instance exists before this one is served, so that a later start never
            // finds no pipe at all.
            UniqueHandle next = createPipeInstance(false);
            answerOne(pipe.get(), handler);
            pipe = std::move(next);
            if (!pipe) {
                win::reportError("cannot keep the channel for later starts open", ::GetLastError());
                return;
            }
        }
    }
};

SingleInstance::SingleInstance(std::string configPath, std::string channelFolder)
    : m_state(std::make_unique<State>()) {
    m_state->sid = currentUserSid();
    std::wstring key = pathKey(configPath);
    if (!channelFolder.empty()) {
        key += L"|" + pathKey(channelFolder);
    }
    const std::wstring name = L"vardex-" + m_state->sid + L"-" + hashText(key);
    // Local: the user's session. Pipe names have no sessions; the user's identity in the name
    // keeps users apart.
    m_state->mutexName = L"Local\\" + name;
    m_state->pipeName = L"\\\\.\\pipe\\" + name;
}

SingleInstance::~SingleInstance() {
    if (m_state->stop) {
        ::SetEvent(m_state->stop.get());
    }
    if (m_state->server.joinable()) {
        m_state->server.join();
    }
}

bool SingleInstance::claim() {
    if (m_state->claim) {
        return true;
    }
    OwnerOnly security(m_state->sid);
    const HANDLE mutex = ::CreateMutexW(security.get(), FALSE, m_state->mutexName.c_str());
    const DWORD error = ::GetLastError();
    if (mutex == nullptr) {
        // Access denied: the object exists and belongs to a program with other rights.
        if (error == ERROR_ACCESS_DENIED) {
            return false;
        }
        // Without the claim the program still runs; only a second one cannot be told apart.
        win::reportError("cannot claim the configuration file", error);
        return true;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        return false;
    }
    m_state->claim.reset(mutex);
    return true;
}

void SingleInstance::serve(Handler handler) {
    if (!m_state->claim || m_state->server.joinable() || !m_state->stop) {
        return;
    }
    m_state->server = std::thread(
        [state = m_state.get(), handler = std::move(handler)] { state->serveLoop(handler); });
}

std::optional<std::string> SingleInstance::ask(std::string_view request,
                                               std::chrono::milliseconds timeout) {
    const Deadline deadline = after(timeout);
    UniqueHandle pipe;
    for (;;) {
        pipe.reset(::CreateFileW(m_state->pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
        if (pipe) {
            break;
        }
        const DWORD error = ::GetLastError();
        if (remainingMs(deadline) == 0) {
            return std::nullopt;
        }
        if (error == ERROR_PIPE_BUSY) {
            // Another start is being answered.
            ::WaitNamedPipeW(m_state->pipeName.c_str(),
                             std::min<DWORD>(remainingMs(deadline), 100));
        } else if (error == ERROR_FILE_NOT_FOUND) {
            // The program that holds the claim has not opened its channel yet.
            ::Sleep(std::min<DWORD>(remainingMs(deadline), 20));
        } else {
            return std::nullopt;
        }
    }
    // A request is one line: a line end inside it would end it early.
    const std::string line(request.substr(0, request.find_first_of("\r\n")));
    if (!writeAll(pipe.get(), line + "\n", deadline)) {
        return std::nullopt;
    }
    auto framed = readUntil(
        pipe.get(),
        [](std::string_view bytes) {
            const auto length = announcedLength(bytes);
            return length && bytes.size() >= 4 + *length;
        },
        std::size_t{0xFFFFFFFF} + 4, deadline);
    if (!framed) {
        return std::nullopt;
    }
    return framed->substr(4, *announcedLength(*framed));
}

}  // namespace vardex
