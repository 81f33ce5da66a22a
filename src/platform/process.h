#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vardex {

// One running process as the system reports it.
struct ProcessInfo {
    std::int32_t processId = 0;
    std::string exeName;          // executable file name without its folder
    std::uint64_t startTime = 0;  // tells a process from a later one that reuses its identifier
    bool zombie = false;          // ended but not yet reaped: never counts as running
    // Not a program of its own (a kernel thread here; the idle and system processes on Windows):
    // left out of snapshots.
    bool kernelThread = false;
};

// The few things the engine needs of the operating system. One implementation per platform
// (process_linux.cpp, ...); tests use a fake.
class ProcessPlatform {
public:
    virtual ~ProcessPlatform() = default;

    // Every process, in the system's order. Empty when the list cannot be read.
    virtual std::vector<ProcessInfo> enumerateProcesses() = 0;

    // Starts the program at `path` with `workDir` as working directory (empty: the tool's own).
    // Returns the new process's identifier, 0 when the program could not be started.
    virtual std::int32_t startProcess(const std::string& path, const std::string& workDir) = 0;

    // Starts the program with the ordinary rights of the desktop user rather than the tool's.
    // True when the program itself was started.
    virtual bool startProcessUnprivileged(const std::string& path, const std::string& workDir) = 0;

    // Ends the process described by `target` if, and only if, it is still that process.
    virtual bool terminateProcess(const ProcessInfo& target) = 0;

    // Full path of the program file that bears the process's name: its executable, or the script
    // that an interpreter runs, or the Windows program that Wine runs. Empty when it cannot be
    // told.
    virtual std::string imagePath(std::int32_t processId) = 0;
};

// The implementation for the platform this program was built for.
std::unique_ptr<ProcessPlatform> createSystemProcessPlatform();

}  // namespace vardex
