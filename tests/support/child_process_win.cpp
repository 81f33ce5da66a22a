#include "support/child_process_win.h"

#include <windows.h>

#include <cstdio>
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

}  // namespace

std::filesystem::path testProgram(std::wstring_view fileName) {
    wchar_t own[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, own, MAX_PATH);
    return std::filesystem::path(std::wstring(own, length)).parent_path() / fileName;
}

std::filesystem::path sleeperProgram() {
    return testProgram(L"vardex_test_sleeper.exe");
}

std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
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
                         const std::filesystem::path& outputFile) {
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
    const BOOL ok = ::CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr, TRUE,
                                     CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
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
