#include "support/child_process_win.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <utility>

namespace vardex::testing {
namespace {

std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

// The test's own environment with `changes` ("NAME=value") set on top, as CreateProcessW takes
// it: sorted by name, letter case aside, each entry ended by a zero, the block by another.
std::wstring environmentBlock(const std::vector<std::string>& changes) {
    std::vector<std::wstring> entries;
    if (wchar_t* own = ::GetEnvironmentStringsW()) {
        for (const wchar_t* entry = own; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            entries.emplace_back(entry);
        }
        ::FreeEnvironmentStringsW(own);
    }
    const auto nameOf = [](const std::wstring& entry) {
        // Entries such as "=C:=C:\x" keep the first "=" in their name.
        return entry.substr(0, entry.find(L'=', 1));
    };
    const auto sameName = [](const std::wstring& a, const std::wstring& b) {
        return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                      static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
    };
    for (const std::string& change : changes) {
        const std::wstring entry = wide(change);
        const std::wstring name = nameOf(entry);
        std::erase_if(entries, [&](const std::wstring& e) { return sameName(nameOf(e), name); });
        entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end(), [&](const std::wstring& a, const std::wstring& b) {
        const std::wstring left = nameOf(a);
        const std::wstring right = nameOf(b);
        return ::CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                                      static_cast<int>(right.size()), TRUE) == CSTR_LESS_THAN;
    });
    std::wstring block;
    for (const std::wstring& entry : entries) {
        block += entry;
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

}  // namespace

std::filesystem::path testProgram(std::wstring_view fileName) {
    wchar_t own[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, own, MAX_PATH);
    return std::filesystem::path(std::wstring(own, length)).parent_path() / fileName;
}

std::filesystem::path sleeperProgram() {
    return testProgram(L"vardex_test_sleeper.exe");
}

std::filesystem::path copySleeper(const std::filesystem::path& folder, std::string_view name) {
    const std::filesystem::path target = folder / std::filesystem::path(wide(name));
    std::filesystem::copy_file(sleeperProgram(), target,
                               std::filesystem::copy_options::overwrite_existing);
    return target;
}

std::string reportedFolder(const std::filesystem::path& program, std::int32_t processId) {
    std::filesystem::path report = program;
    report += L"." + std::to_wstring(processId) + L".cwd";
    std::ifstream in(report, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_process(std::exchange(other.m_process, nullptr)), m_pid(std::exchange(other.m_pid, 0)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        terminate();
        m_process = std::exchange(other.m_process, nullptr);
        m_pid = std::exchange(other.m_pid, 0);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    terminate();
}

bool ChildProcess::start(const std::filesystem::path& program, const std::string& commandLine,
                         const std::filesystem::path& outputFile,
                         const std::vector<std::string>& environment) {
    terminate();
    std::wstring line = commandLine.empty() ? L"\"" + program.wstring() + L"\"" : wide(commandLine);
    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof inheritable;
    inheritable.bInheritHandle = TRUE;
    const std::wstring sink = outputFile.empty() ? std::wstring(L"NUL") : outputFile.wstring();
    const HANDLE output =
        ::CreateFileW(sink.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // The test runner's own pipes must not reach the child, or they stay open as long as it runs.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION info{};
    std::wstring block = environment.empty() ? std::wstring() : environmentBlock(environment);
    const BOOL ok =
        ::CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr, TRUE,
                         CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                         block.empty() ? nullptr : block.data(), nullptr, &startup, &info);
    if (output != INVALID_HANDLE_VALUE) {
        ::CloseHandle(output);
    }
    if (!ok) {
        std::fprintf(stderr, "cannot start %ls: error %lu\n", program.wstring().c_str(),
                     ::GetLastError());
        return false;
    }
    ::CloseHandle(info.hThread);
    m_process = info.hProcess;
    m_pid = static_cast<std::int32_t>(info.dwProcessId);
    return true;
}

bool ChildProcess::adopt(std::int32_t processId) {
    terminate();
    m_process = ::OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE,
                              FALSE, static_cast<DWORD>(processId));
    m_pid = m_process ? processId : 0;
    return m_process != nullptr;
}

bool ChildProcess::running() const {
    return m_process && ::WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT;
}

bool ChildProcess::waitEnded(std::chrono::milliseconds limit) const {
    return !m_process ||
           ::WaitForSingleObject(m_process, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
}

std::optional<std::uint32_t> ChildProcess::exitCode() const {
    DWORD code = 0;
    if (!m_process || running() || !::GetExitCodeProcess(m_process, &code)) {
        return std::nullopt;
    }
    return code;
}

void ChildProcess::terminate() {
    if (m_process) {
        ::TerminateProcess(m_process, 1);
        ::WaitForSingleObject(m_process, 5000);
        ::CloseHandle(m_process);
    }
    m_process = nullptr;
    m_pid = 0;
}

}  // namespace vardex::testing
