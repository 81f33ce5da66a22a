// A tiny program the tests copy under many names and start as real processes. It sleeps until it
// is ended.
//   VARDEX_SLEEPER_COMM=name   the name the kernel keeps for it
//   VARDEX_SLEEPER_REPORT=1    first write the current folder into "<own path>.<pid>.cwd"
//   VARDEX_SLEEPER_EXIT        end at once (after the report) instead of sleeping
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void reportFolder() {
    char self[4096];
    char folder[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof self) ||
        ::getcwd(folder, sizeof folder) == nullptr) {
        return;
    }
    const std::string report = std::string(self, static_cast<std::size_t>(length)) + "." +
                               std::to_string(::getpid()) + ".cwd";
    // Whole or not at all: written aside, then renamed into place.
    const std::string partial = report + ".part";
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    const std::string text(folder);
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (written) {
        ::rename(partial.c_str(), report.c_str());
    }
}

}  // namespace

int main() {
    if (const char* comm = std::getenv("VARDEX_SLEEPER_COMM")) {
        ::prctl(PR_SET_NAME, comm);
    }
    if (std::getenv("VARDEX_SLEEPER_REPORT")) {
        reportFolder();
    }
    if (std::getenv("VARDEX_SLEEPER_EXIT")) {
        return 0;
    }
    for (;;) {
        ::pause();
    }
}
