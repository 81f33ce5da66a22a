// The console command runner on Windows: `cmd.exe /c commandLine` with its standard output and
// standard error on one anonymous pipe, read exactly as bytes arrive, while the calling thread's
// window messages keep being dispatched.

#include <windows.h>

#include <chrono>
#include <optional>
#include <vector>

#include "platform/console.h"
#include "platform/error_win.h"
#include "platform/handle_win.h"
#include "platform/report.h"
#include "platform/text_win.h"

namespace vardex {
namespace {

using std::chrono::steady_clock;
using win::UniqueHandle;

// Between two looks at the pipe. The wait ends at once when the command ends or a message
// arrives; anonymous pipes have no handle to wait on, so new output is seen at the next look.
constexpr DWORD kPassWaitMs = 1;
// After a kill at the time limit, how long to wait for the command to be gone.
constexpr DWORD kWaitAfterKillMs = 2000;

// The platform id as GetVersionExW reports it (2 on every system this program runs on).
long platformId() {
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    return ::GetVersionExW(&version) ? static_cast<long>(version.dwPlatformId) : -1;
}

// Dispatches the window messages waiting for this thread. A quit message is kept for the caller's
// own loop, which gets it again once the command is done; put back at once, it would come first
// every time and stop all the others.
void dispatchWaitingMessages(std::optional<int>& quitCode) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quitCode = static_cast<int>(message.wParam);
            continue;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// Reads exactly the bytes waiting in the pipe as one chunk. False when nothing was waiting (or
// the pipe has broken, which is the same for the caller).
bool readWaitingChunk(HANDLE pipe, std::string& raw) {
    DWORD available = 0;
    if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available == 0) {
        return false;
    }
    std::vector<char> buffer(available, '\0');
    DWORD got = 0;
    if (::ReadFile(pipe, buffer.data(), available, &got, nullptr) && got > 0) {
        appendOutputChunk(raw, std::string_view(buffer.data(), got));
    }
    return true;
}

// The system folder's cmd.exe by full path, so that no cmd.exe in the working folder is taken.
std::wstring systemInterpreter() {
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return L"cmd.exe";
    }
    return std::wstring(folder, length) + L"\\cmd.exe";
}

// The handles the command gets: a list of exactly these, so that no other inheritable handle of
// this program (the pipe of a nested run, say) leaks into it and keeps a pipe open.
class InheritedHandles {
public:
    explicit InheritedHandles(std::vector<HANDLE> handles) : m_handles(std::move(handles)) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        m_storage.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_storage.data());
        if (::InitializeProcThreadAttributeList(list, 1, 0, &size)) {
            m_list = list;
            if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                             m_handles.data(), m_handles.size() * sizeof(HANDLE),
                                             nullptr, nullptr)) {
                ::DeleteProcThreadAttributeList(list);
                m_list = nullptr;
            }
        }
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;
    ~InheritedHandles() {
        if (m_list) {
            ::DeleteProcThreadAttributeList(m_list);
        }
    }
    // Null when the list could not be made: then every inheritable handle is inherited.
    LPPROC_THREAD_ATTRIBUTE_LIST list() const { return m_list; }

private:
    std::vector<HANDLE> m_handles;
    std::vector<unsigned char> m_storage;
    LPPROC_THREAD_ATTRIBUTE_LIST m_list = nullptr;
};

}  // namespace

ConsoleResult runConsoleCommandForResult(std::string_view commandLine, const EventPump& pumpEvents,
                                         const ConsoleRunSettings& settings) {
    const auto deadline = steady_clock::now() + settings.timeLimit;
    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof inheritable;
    inheritable.bInheritHandle = TRUE;
    HANDLE readRaw = nullptr;
    HANDLE writeRaw = nullptr;
    if (!::CreatePipe(&readRaw, &writeRaw, &inheritable, 0)) {
        reportFailure("cannot run a command: no pipe for its output", win::lastSystemError());
        return {};
    }
    UniqueHandle readEnd(readRaw);
    UniqueHandle writeEnd(writeRaw);
    ::SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
    // No console input: a command that asks for input gets the end of the file at once.
    UniqueHandle noInput(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &inheritable, OPEN_EXISTING, 0, nullptr));

    std::vector<HANDLE> handed{writeEnd.get()};
    if (noInput) {
        handed.push_back(noInput.get());
    }
    InheritedHandles inherited(handed);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.StartupInfo.wShowWindow = SW_HIDE;
    startup.StartupInfo.hStdInput = noInput ? noInput.get() : nullptr;
    startup.StartupInfo.hStdOutput = writeEnd.get();
    startup.StartupInfo.hStdError = writeEnd.get();
    startup.lpAttributeList = inherited.list();

    const std::wstring application =
        settings.interpreter.empty() ? systemInterpreter() : win::widen(settings.interpreter);
    const int family = osFamilyFromPlatformId(platformId());
    // cmd.exe takes the line after "/s /c" exactly as it is once the outer quotes are gone. With
    // "/c" alone, a line that begins with a quote loses its first and last quote whenever it
    // holds more than two ("\"C:\My Tools\x.exe\" \"an argument\"").
    std::wstring fullCommand =
        family > 2 ? L"cmd.exe /s /c \"" + win::widen(commandLine) + L"\""
                   : win::widen(interpreterPrefix(family)) + win::widen(commandLine);
    // In a job of its own, so that the time limit can end the command with all it started.
    UniqueHandle job(::CreateJobObjectW(nullptr, nullptr));
    PROCESS_INFORMATION info{};
    const DWORD flags =
        CREATE_NO_WINDOW | CREATE_SUSPENDED | (inherited.list() ? EXTENDED_STARTUPINFO_PRESENT : 0);
    if (!::CreateProcessW(application.c_str(), fullCommand.data(), nullptr, nullptr, TRUE, flags,
                          nullptr, nullptr, &startup.StartupInfo, &info)) {
        reportFailure("cannot run " + win::narrow(application), win::lastSystemError());
        return {};
    }
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    if (job && !::AssignProcessToJobObject(job.get(), process.get())) {
        job.reset();
    }
    ::ResumeThread(thread.get());
    // Once the command and all it started have closed their copies, the pipe breaks.
    writeEnd.reset();
    noInput.reset();

    std::string raw;
    bool killed = false;
    std::optional<int> quitCode;
    for (;;) {
        // The command is looked at before the pipe: when it had ended by then, all it wrote is
        // already in the pipe, so an empty pipe now means that nothing of it is left. What the
        // command left running is not waited for.
        const bool ended = ::WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
        const bool read = readWaitingChunk(readEnd.get(), raw);
        if (!read && ended) {
            break;
        }
        if (steady_clock::now() >= deadline) {
            if (!job || !::TerminateJobObject(job.get(), 1)) {
                ::TerminateProcess(process.get(), 1);
            }
            ::WaitForSingleObject(process.get(), kWaitAfterKillMs);
            readWaitingChunk(readEnd.get(), raw);
            killed = true;
            break;
        }
        if (pumpEvents) {
            pumpEvents();
        } else {
            dispatchWaitingMessages(quitCode);
        }
        // After a read more output may be waiting already: look again at once. Otherwise wait,
        // bounded: at the latest for the pass wait, less when the command ends or a message
        // arrives.
        if (!read) {
            HANDLE waitOn = process.get();
            ::MsgWaitForMultipleObjectsEx(1, &waitOn, kPassWaitMs, QS_ALLINPUT,
                                          MWMO_INPUTAVAILABLE);
        }
    }

    if (quitCode) {
        ::PostQuitMessage(*quitCode);
    }
    ConsoleResult result;
    DWORD exitCode = 0;
    // The loop ends only once the command has ended, so even 259 (STILL_ACTIVE) is its own code.
    if (!killed && ::GetExitCodeProcess(process.get(), &exitCode)) {
        result.exitCode = static_cast<int>(exitCode);
    }
    // cmd.exe and the programs it runs write in the console's code page, the system's OEM one.
    result.output = win::codePageToUtf8(win::systemOemCodePage(), raw);
    return result;
}

}  // namespace vardex
