// Process platform on Windows: the process list from NtQuerySystemInformation, starts through
// CreateProcessW, ends through TerminateProcess once the process is known to be the one that was
// looked up.
//
// Why NtQuerySystemInformation rather than Tool Help (CreateToolhelp32Snapshot): one call gives
// every process's identifier, image name and creation time. The creation time is what tells a
// process from a later one that got the same identifier, and Windows hands identifiers out again
// quickly. Tool Help builds its list from this same call but leaves the creation time out;
// getting it afterwards takes an OpenProcess for every process, which protected processes refuse
// and which races with processes that end meanwhile.

#include <windows.h>

#include <tlhelp32.h>
#include <winternl.h>

#include <vector>

#include "platform/error_win.h"
#include "platform/handle_win.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/process_win.h"
#include "platform/report.h"
#include "platform/text_win.h"
#include "platform/user.h"

namespace vardex {
namespace win {

StartRequest startRequestFor(const std::string& path, const std::string& workDir) {
    StartRequest request;
    request.application = widen(path);
    request.commandLine = L"\"" + request.application + L"\"";
    request.workDir = widen(workDir);
    return request;
}

std::string rewriteModulePath(std::string_view raw, std::optional<std::string_view> systemRoot) {
    constexpr std::string_view kSystemRoot = "\\SystemRoot";
    constexpr std::string_view kNtPrefix = "\\??\\";
    if (raw.starts_with(kSystemRoot)) {
        return std::string(systemRoot.value_or("")) + std::string(raw.substr(kSystemRoot.size()));
    }
    if (raw.starts_with(kNtPrefix)) {
        return std::string(raw.substr(kNtPrefix.size()));
    }
    return std::string(raw);
}

}  // namespace win

namespace {

using win::UniqueHandle;

constexpr NTSTATUS kStatusInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);
constexpr std::int32_t kIdleProcessId = 0;
constexpr std::int32_t kSystemProcessId = 4;

std::uint64_t fileTimeValue(const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// The full Win32 path of a process's program file; empty when the system does not say.
std::wstring fullImageName(HANDLE process) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD size = static_cast<DWORD>(buffer.size());
        if (::QueryFullProcessImageNameW(process, 0, buffer.data(), &size)) {
            buffer.resize(size);
            return buffer;
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || buffer.size() >= 32768) {
            return {};
        }
        buffer.resize(buffer.size() * 4);
    }
}

std::string systemDirectory() {
    wchar_t buffer[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return {};
    }
    return win::narrow(std::wstring_view(buffer, length));
}

std::optional<std::string> environmentVariable(const wchar_t* name) {
    wchar_t buffer[MAX_PATH];
    const DWORD length = ::GetEnvironmentVariableW(name, buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return std::nullopt;
    }
    return win::narrow(std::wstring_view(buffer, length));
}

// The first module of the process as Tool Help reports it, in the forms a user can start. For
// processes whose full image name the system does not give.
std::string moduleImagePath(std::int32_t processId) {
    UniqueHandle snapshot;
    for (int attempt = 0; attempt < 5 && !snapshot; ++attempt) {
        snapshot.reset(::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32,
                                                  static_cast<DWORD>(processId)));
        // The process was loading or unloading a module: the documented answer is to try again.
        if (!snapshot && ::GetLastError() != ERROR_BAD_LENGTH) {
            break;
        }
    }
    if (!snapshot) {
        return {};
    }
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    if (!::Module32FirstW(snapshot.get(), &module)) {
        return {};
    }
    const auto root = environmentVariable(L"SystemRoot");
    return win::rewriteModulePath(win::narrow(module.szExePath),
                                  root ? std::optional<std::string_view>(*root) : std::nullopt);
}

bool sameNameIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Whether the open process is still the one the lookup saw: the same creation time (an
// identifier handed out again gives another), still running (the system gives handles to
// processes that have just ended), and the same program file name.
bool isStillTarget(HANDLE process, const ProcessInfo& target) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user) ||
        fileTimeValue(created) != target.startTime) {
        return false;
    }
    DWORD exitCode = 0;
    if (::WaitForSingleObject(process, 0) != WAIT_TIMEOUT ||
        !::GetExitCodeProcess(process, &exitCode) || exitCode != STILL_ACTIVE) {
        return false;
    }
    const std::wstring image = fullImageName(process);
    const std::size_t cut = image.find_last_of(L"\\/");
    const std::wstring_view name = cut == std::wstring::npos
                                       ? std::wstring_view(image)
                                       : std::wstring_view(image).substr(cut + 1);
    return !name.empty() && sameNameIgnoringCase(name, win::widen(target.exeName));
}

class WindowsProcessPlatform final : public ProcessPlatform {
public:
    std::vector<ProcessInfo> enumerateProcesses() override {
        std::vector<ProcessInfo> list;
        ULONG used = 0;
        if (!queryProcessList(used)) {
            return list;
        }
        list.reserve(m_lastCount + 16);
        const auto* base = reinterpret_cast<const unsigned char*>(m_buffer.data());
        std::size_t offset = 0;
        for (;;) {
            if (offset + sizeof(SYSTEM_PROCESS_INFORMATION) > used) {
                break;
            }
            const auto* entry = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(base + offset);
            ProcessInfo info;
            info.processId =
                static_cast<std::int32_t>(reinterpret_cast<ULONG_PTR>(entry->UniqueProcessId));
            info.startTime = static_cast<std::uint64_t>(entry->CreateTime.QuadPart);
            if (entry->ImageName.Buffer != nullptr && entry->ImageName.Length > 0) {
                info.exeName = win::narrow(
                    std::wstring_view(entry->ImageName.Buffer, entry->ImageName.Length / 2));
            } else if (info.processId == kIdleProcessId) {
                info.exeName = "[System Process]";  // as Tool Help names it
            }
            // The idle and system processes run no program of their own.
            info.kernelThread =
                info.processId == kIdleProcessId || info.processId == kSystemProcessId;
            list.push_back(std::move(info));
            if (entry->NextEntryOffset == 0) {
                break;
            }
            offset += entry->NextEntryOffset;
        }
        m_lastCount = list.size();
        return list;
    }

    std::int32_t startProcess(const std::string& path, const std::string& workDir) override {
        return static_cast<std::int32_t>(start(win::startRequestFor(path, workDir), path));
    }

    bool startProcessUnprivileged(const std::string& path, const std::string& workDir) override {
        const win::StartRequest request = win::startRequestFor(path, workDir);
        if (!isElevated()) {
            return start(request, path) != 0;
        }
        // Never a plain start here: it would hand the program this program's elevated rights.
        const DWORD shell = win::desktopShellProcessId();
        if (shell == 0) {
            reportFailure("cannot start " + path + " with the user's rights",
                          "no desktop shell runs");
            return false;
        }
        return win::startWithTokenOf(shell, request) != 0;
    }

    bool terminateProcess(const ProcessInfo& target) override {
        if (target.processId <= 0) {
            return false;
        }
        UniqueHandle process(
            ::OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE,
                          FALSE, static_cast<DWORD>(target.processId)));
        if (!process) {
            const DWORD error = ::GetLastError();
            // ERROR_INVALID_PARAMETER: the process has ended and its identifier is free.
            if (error != ERROR_INVALID_PARAMETER) {
                reportFailure("cannot end process " + std::to_string(target.processId) + " (" +
                                  target.exeName + ")",
                              win::systemError(error));
            }
            return false;
        }
        // While the handle is open the identifier cannot pass to another process.
        if (!isStillTarget(process.get(), target)) {
            return false;
        }
        if (!::TerminateProcess(process.get(), 0)) {
            reportFailure("cannot end process " + std::to_string(target.processId) + " (" +
                              target.exeName + ")",
                          win::lastSystemError());
            return false;
        }
        return true;
    }

    std::string imagePath(std::int32_t processId) override {
        if (processId <= 0) {
            return {};
        }
        if (processId == kSystemProcessId) {
            // The system process has no program file; its home is the system folder.
            std::string folder = systemDirectory();
            if (!folder.empty() && folder.back() != '\\') {
                folder.push_back('\\');
            }
            return folder;
        }
        UniqueHandle process(
            ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId)));
        if (process) {
            // The system hands out handles to processes that have just ended; their program is
            // no running program's any more, and their identifier may soon be another's.
            DWORD exitCode = 0;
            if (::GetExitCodeProcess(process.get(), &exitCode) && exitCode != STILL_ACTIVE) {
                return {};
            }
            const std::wstring image = fullImageName(process.get());
            if (!image.empty()) {
                return win::narrow(image);
            }
        }
        return moduleImagePath(processId);
    }

private:
    // The system's process list into m_buffer; `used` is how much of it the list takes.
    bool queryProcessList(ULONG& used) {
        for (int attempt = 0; attempt < 8; ++attempt) {
            const ULONG size = static_cast<ULONG>(m_buffer.size() * sizeof m_buffer[0]);
            ULONG needed = 0;
            const NTSTATUS status = ::NtQuerySystemInformation(SystemProcessInformation,
                                                               m_buffer.data(), size, &needed);
            if (status == kStatusInfoLengthMismatch) {
                // Room for the processes that start before the next try.
                const std::size_t bytes = std::max<std::size_t>(needed, size) + 64 * 1024;
                m_buffer.resize(bytes / sizeof m_buffer[0] + 1);
                continue;
            }
            if (!NT_SUCCESS(status)) {
                reportFailure("cannot list the processes",
                              win::systemError(::RtlNtStatusToDosError(status)));
                return false;
            }
            used = needed > 0 && needed <= size ? needed : size;
            return true;
        }
        return false;
    }

    static DWORD start(const win::StartRequest& request, const std::string& path) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        std::wstring commandLine = request.commandLine;  // the call may write into it
        // A program of its own: a Ctrl+C meant for this program's console does not reach it.
        if (!::CreateProcessW(request.application.c_str(), commandLine.data(), nullptr, nullptr,
                              FALSE, CREATE_NEW_PROCESS_GROUP, nullptr,
                              request.workDir.empty() ? nullptr : request.workDir.c_str(), &startup,
                              &info)) {
            reportFailure("cannot start " + path, win::lastSystemError());
            return 0;
        }
        ::CloseHandle(info.hThread);
        ::CloseHandle(info.hProcess);
        return info.dwProcessId;
    }

    // 8-byte units keep the entries aligned as the system writes them.
    std::vector<std::uint64_t> m_buffer = std::vector<std::uint64_t>(256 * 1024 / 8);
    std::size_t m_lastCount = 0;
};

}  // namespace

std::unique_ptr<ProcessPlatform> createSystemProcessPlatform() {
    return std::make_unique<WindowsProcessPlatform>();
}

}  // namespace vardex
