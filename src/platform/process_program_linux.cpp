#include "platform/process_program_linux.h"

#include <vector>

#include "platform/paths.h"
#include "platform/proc_files_linux.h"

namespace vardex {
namespace {

constexpr std::size_t kMaxCommandLineBytes = 64 * 1024;

// The arguments, each ended by a zero byte. A program that rewrote its arguments may have left a
// single text without one.
std::vector<std::string_view> argumentsOf(std::string_view cmdline) {
    std::vector<std::string_view> arguments;
    while (!cmdline.empty()) {
        const std::size_t end = cmdline.find('\0');
        arguments.push_back(cmdline.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        cmdline.remove_prefix(end + 1);
    }
    return arguments;
}

// The kernel runs a script as its "#!" line says: the interpreter, at most one option, then the
// script's path as it was started.
std::string_view scriptArgument(const std::vector<std::string_view>& arguments) {
    std::size_t at = 1;
    if (at < arguments.size() && arguments[at].starts_with('-')) {
        ++at;
    }
    return at < arguments.size() ? arguments[at] : std::string_view();
}

// argv[0], then the script argument: the paths that may bear a process's name besides its
// executable.
std::vector<std::string_view> pathArguments(std::string_view cmdline) {
    const std::vector<std::string_view> arguments = argumentsOf(cmdline);
    std::vector<std::string_view> paths;
    if (!arguments.empty()) {
        paths.push_back(arguments[0]);
        if (const std::string_view script = scriptArgument(arguments); !script.empty()) {
            paths.push_back(script);
        }
    }
    return paths;
}

}  // namespace

std::string wholeProcessName(int dirFd, std::string_view comm) {
    const std::string cmdline = readProcFile(dirFd, "cmdline", kMaxCommandLineBytes);
    const std::string exe = readLink(dirFd, "exe");
    std::vector<std::string_view> candidates = pathArguments(cmdline);
    candidates.push_back(exe);
    for (const std::string_view path : candidates) {
        const std::string_view name = fileNameOf(path);
        if (name.size() > comm.size() && name.starts_with(comm)) {
            return std::string(name);
        }
    }
    return std::string(comm);
}

}  // namespace vardex
