#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Private to the Linux files of this folder: reading a process's files under /proc.
namespace vardex {

// Reads a small /proc file (a stat line, a name) relative to a folder descriptor. The kernel hands
// out such a file's whole text in one read when the buffer is large enough, so a short read is the
// end: no second read just to see the end of the file. The number of bytes read; 0 when the file
// cannot be opened (the process has gone).
std::size_t readSmallFile(int dirFd, const char* name, char* buf, std::size_t size);

// The kernel keeps this many bytes of a process's name.
inline constexpr std::size_t kKernelNameLength = 15;
// PF_KTHREAD in the flags field.
inline constexpr unsigned long kKernelThreadFlag = 0x00200000;

// The fields of /proc/PID/stat this program needs. The line is
//   pid (comm) state ppid pgrp session tty_nr tpgid flags minflt cminflt majflt cmajflt
//   utime stime cutime cstime priority nice num_threads itrealvalue starttime vsize rss
//   rsslim startcode endcode startstack kstkesp kstkeip signal blocked sigignore sigcatch
//   wchan nswap cnswap exit_signal ...
// comm may itself hold blanks and parentheses, so it runs to the last ")".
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

// Needs the fields up to starttime; `comm` points into `line`.
std::optional<StatFields> parseStat(std::string_view line);

}  // namespace vardex
