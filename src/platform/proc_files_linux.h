#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Private to the Linux files of this folder: a process's files in /proc, read relative to a
// descriptor of its /proc/PID folder (or of /proc), so that every read concerns the same process.
namespace vardex {

inline constexpr std::size_t kCommLength = 15;  // the kernel keeps this many bytes of a name
// PF_KTHREAD in the flags field of stat.
inline constexpr unsigned long kKernelThreadFlag = 0x00200000;

// Reads a small /proc file whole into `buf`; the number of bytes read (0 when it cannot be read).
std::size_t readSmallFile(int dirFd, const char* name, char* buf, std::size_t size);

// Reads a /proc file of any size, up to `maxBytes`; empty when it cannot be read.
std::string readProcFile(int dirFd, const char* name, std::size_t maxBytes);

// The target of a link such as "exe" or "cwd", without the " (deleted)" the kernel adds to a
// file that is gone; empty when it cannot be read.
std::string readLink(int dirFd, const char* name);

// The fields of /proc/PID/stat this layer needs; `comm` points into the line.
struct StatFields {
    std::string_view comm;
    char state = 0;
    unsigned long flags = 0;
    std::uint64_t startTime = 0;
    // -1 for a thread that is not its process's first: /proc answers for any thread's
    // identifier, though it lists only processes. 0 when the line is too short to tell.
    int exitSignal = 0;

    bool zombie() const { return state == 'Z' || state == 'X'; }
    bool kernelThread() const { return (flags & kKernelThreadFlag) != 0; }
    bool extraThread() const { return exitSignal == -1; }
};
// Needs the fields up to starttime.
std::optional<StatFields> parseStat(std::string_view line);

}  // namespace vardex
