/*
 * Reads small /proc files relative to a folder descriptor and picks the fields the program needs
 * out of a /proc/PID/stat line, leaving the rest of the line unparsed.
 */
#include "platform/proc_stat_linux.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace vardex {

std::size_t readSmallFile(int dirFd, const char* name, char* buf, std::size_t size) {
    const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    // Stops when the buffer is full, at a short read, at end of file or on an error; EINTR retries
    // the read.
    std::size_t total = 0;
    while (total < size) {
        const std::size_t want = size - total;
        const ssize_t n = ::read(fd, buf + total, want);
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
    ::close(fd);
    return total;
}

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
    // Each blank passed moves on one field: flags is field 9, starttime 22, exit_signal 38, where
    // the loop ends.
    while (p < end && field < 38) {
        const char* blank = static_cast<const char*>(std::memchr(p, ' ', end - p));
        if (!blank) {
            break;
        }
        p = blank + 1;
        ++field;
        if (field == 9) {
            // A failed conversion leaves the field at its default of 0.
            std::from_chars(p, end, f.flags);
        } else if (field == 22) {
            std::from_chars(p, end, f.startTime);
        } else if (field == 38) {
            std::from_chars(p, end, f.exitSignal);
        }
    }
    // A line cut before starttime is refused; one cut before exit_signal still passes, with
    // exitSignal 0.
    if (field < 22) {
        return std::nullopt;
    }
    return f;
}

}  // namespace vardex
