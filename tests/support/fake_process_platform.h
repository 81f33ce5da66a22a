#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/process.h"

namespace vardex::testing {

// A process table in memory. Starts add a process, ends remove one, and every call is recorded.
class FakeProcessPlatform final : public ProcessPlatform {
public:
    std::vector<ProcessInfo> processes;
    int enumerations = 0;
    bool failStarts = false;
    bool failEnds = false;
    std::vector<std::string> started;  // "path|workDir"
    std::vector<std::string> startedUnprivileged;
    std::vector<std::int32_t> terminated;
    // The program file of each process a test names; the others have none that can be read.
    std::map<std::int32_t, std::string> imagePaths;

    void add(const std::string& name, std::int32_t pid, bool zombie = false, bool kernel = false) {
        processes.push_back({pid, name, static_cast<std::uint64_t>(pid) * 10, zombie, kernel});
    }
    void remove(std::int32_t pid) {
        std::erase_if(processes, [&](const ProcessInfo& p) { return p.processId == pid; });
    }
    bool has(const std::string& name) const {
        return std::any_of(processes.begin(), processes.end(),
                           [&](const ProcessInfo& p) { return p.exeName == name; });
    }

    std::vector<ProcessInfo> enumerateProcesses() override {
        ++enumerations;
        return processes;
    }
    std::int32_t startProcess(const std::string& path, const std::string& workDir) override {
        started.push_back(path + "|" + workDir);
        if (failStarts) {
            return 0;
        }
        add(nameOf(path), m_nextPid, false, false);
        return m_nextPid++;
    }
    bool startProcessUnprivileged(const std::string& path, const std::string& workDir) override {
        startedUnprivileged.push_back(path + "|" + workDir);
        if (failStarts) {
            return false;
        }
        add(nameOf(path), m_nextPid++, false, false);
        return true;
    }
    bool terminateProcess(const ProcessInfo& target) override {
        terminated.push_back(target.processId);
        if (failEnds) {
            return false;
        }
        const auto before = processes.size();
        std::erase_if(processes, [&](const ProcessInfo& p) {
            return p.processId == target.processId && p.startTime == target.startTime;
        });
        return processes.size() != before;
    }
    std::string imagePath(std::int32_t pid) override {
        const auto it = imagePaths.find(pid);
        return it == imagePaths.end() ? std::string() : it->second;
    }

private:
    static std::string nameOf(const std::string& path) {
        const auto pos = path.find_last_of("/\\");
        return pos == std::string::npos ? path : path.substr(pos + 1);
    }
    std::int32_t m_nextPid = 5000;
};

}  // namespace vardex::testing
