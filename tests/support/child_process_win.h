#pragma once

// For the Windows tests: real child processes started and ended by the tests themselves.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardex::testing {

// A helper program beside the running test program (vardex_test_sleeper.exe, ...).
std::filesystem::path testProgram(std::wstring_view fileName);
std::filesystem::path sleeperProgram();

// The sleeper program copied into `folder` under `name` (UTF-8); its full path.
std::filesystem::path copySleeper(const std::filesystem::path& folder, std::string_view name);

// What a sleeper started with VARDEX_SLEEPER_REPORT=1 wrote: its working folder. Empty until it
// has written it.
std::string reportedFolder(const std::filesystem::path& program, std::int32_t processId);

// A process the test started. Ended (and waited for) when the object goes.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ~ChildProcess();

    // `commandLine` as CreateProcessW takes it (UTF-8); empty: the quoted program path. Output
    // goes to `outputFile` (both streams) when given, else nowhere. The child's environment is
    // the test's own with the "NAME=value" entries of `environment` set on top.
    bool start(const std::filesystem::path& program, const std::string& commandLine = {},
               const std::filesystem::path& outputFile = {},
               const std::vector<std::string>& environment = {});
    // Takes over a process that something else started, by its identifier.
    bool adopt(std::int32_t processId);

    std::int32_t pid() const { return m_pid; }
    bool running() const;
    // True when it ended within the limit.
    bool waitEnded(std::chrono::milliseconds limit) const;
    std::optional<std::uint32_t> exitCode() const;
    void terminate();

private:
    void* m_process = nullptr;
    std::int32_t m_pid = 0;
};

}  // namespace vardex::testing
