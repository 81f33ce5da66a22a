#include "platform/proc_files_linux.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/unique_fd_linux.h"

namespace vardex {

// The kernel hands out such a file's whole text in one read when the buffer is large enough, so a
// short read is the end: no second read just to see end of file.
std::size_t readSmallFile(int dirFd, const char* name, char* buf, std::size_t size) {
    const UniqueFd fd(::openat(dirFd, name, O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return 0;
    }
    std::size_t total = 0;
    while (total < size) {
        const std::size_t want = size - total;
        const ssize_t n = ::read(fd.get(), buf + total, want);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        total += static_cast<std::size_t>(n);
        if (static_cast<std::size_t>(n) < want) {
            break;
        }
    }
    return total;
}

std::string readProcFile(int dirFd, const char* name, std::size_t maxBytes) {
    std::string text;
    const UniqueFd fd(::openat(dirFd, name, O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return text;
    }
    char buf[16384];
    while (text.size() < maxBytes) {
        const ssize_t n = ::read(fd.get(), buf, std::min(sizeof buf, maxBytes - text.size()));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

std::string readLink(int dirFd, const char* name) {
    char buf[4096];
    const ssize_t n = ::readlinkat(dirFd, name, buf, sizeof buf);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) {
        return {};
    }
    std::string_view path(buf, static_cast<std::size_t>(n));
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() && path.ends_with(kDeleted)) {
        path.remove_suffix(kDeleted.size());
    }
    return std::string(path);
}

// The line is
//   pid (comm) state ppid pgrp session tty_nr tpgid flags minflt cminflt majflt cmajflt
//   utime stime cutime cstime priority nice num_threads itrealvalue starttime vsize rss
//   rsslim startcode endcode startstack kstkesp kstkeip signal blocked sigignore sigcatch
//   wchan nswap cnswap exit_signal ...
// comm may itself hold blanks and parentheses, so it runs to the last ")".
std::optional<StatFields> parseStat(std::string_view line) {
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open ||
        close + 2 >= line.size()) {
        return std::nullopt;
    }
    StatFields f;
    f.comm = line.substr(open + 1, close - open - 1);
    // Field 3 (state) starts two bytes after ")"; count blanks from there.
    const char* p = line.data() + close + 2;
    const char* end = line.data() + line.size();
    f.state = *p;
    int field = 3;
    while (p < end && field < 38) {
        const char* blank = static_cast<const char*>(std::memchr(p, ' ', end - p));
        if (!blank) {
            break;
        }
        p = blank + 1;
        ++field;
        if (field == 9) {
            std::from_chars(p, end, f.flags);
        } else if (field == 22) {
            std::from_chars(p, end, f.startTime);
        } else if (field == 38) {
            std::from_chars(p, end, f.exitSignal);
        }
    }
    if (field < 22) {
        return std::nullopt;
    }
    return f;
}

}  // namespace vardex
