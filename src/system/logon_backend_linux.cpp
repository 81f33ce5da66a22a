#include <string>

#include <unistd.h>

#include "system/logon_task.h"
#include "system/xdg_autostart.h"

namespace vardex {
namespace {

// The running executable's full path; empty when it cannot be read.
std::string currentExecutablePath() {
    std::string path(4096, '\0');
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) {
            return {};
        }
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            break;
        }
        path.resize(path.size() * 2);
    }
    // A program file replaced while it runs (an update, a rebuild) shows this mark; the entry
    // should name the path, where the new file now is.
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() && path.ends_with(kDeleted)) {
        path.resize(path.size() - kDeleted.size());
    }
    return path;
}

}  // namespace

std::unique_ptr<LogonBackend> createSystemLogonBackend() {
    return std::make_unique<XdgAutostartBackend>(currentExecutablePath(), userAutostartFolder());
}

}  // namespace vardex
