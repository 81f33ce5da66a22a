#include "platform/process_program_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/account_linux.h"
#include "platform/paths.h"
#include "platform/proc_files_linux.h"

namespace vardex {
namespace {

constexpr std::size_t kMaxCommandLineBytes = 64 * 1024;
constexpr std::size_t kMaxEnvironmentBytes = 1024 * 1024;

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

// Whether a file's name is the one the kernel name stands for: the same, or, when the kernel cut
// it at 15 bytes, one that begins with those bytes.
bool bearsName(std::string_view fileName, std::string_view comm) {
    return fileName == comm || (comm.size() == kCommLength && fileName.starts_with(comm));
}

bool isWindowsPath(std::string_view path) {
    const char drive = path.size() >= 3 ? path[0] : '\0';
    return ((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z')) && path[1] == ':' &&
           isPathSeparator(path[2]);
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool sameFoldedAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        x = x >= 'A' && x <= 'Z' ? static_cast<char>(x + ('a' - 'A')) : x;
        y = y >= 'A' && y <= 'Z' ? static_cast<char>(y + ('a' - 'A')) : y;
        if (x != y) {
            return false;
        }
    }
    return true;
}

// The entry of `folder` named `name`, letter case aside when no entry has exactly that name.
std::string entryOf(const std::string& folder, std::string_view name) {
    const std::string exact = joinFolderAndName(folder, name);
    struct stat info {};
    if (::lstat(exact.c_str(), &info) == 0) {
        return exact;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return {};
    }
    std::string found;
    while (const dirent* entry = ::readdir(dir)) {
        if (sameFoldedAscii(entry->d_name, name)) {
            found = joinFolderAndName(folder, entry->d_name);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// The value of a variable in a process's environment; empty when it is not set.
std::string environmentValue(std::string_view environment, std::string_view name) {
    for (std::string_view entry : argumentsOf(environment)) {
        if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
            return std::string(entry.substr(name.size() + 1));
        }
    }
    return {};
}

// The Wine prefix a process uses: $WINEPREFIX, else ~/.wine of its own home folder.
std::string winePrefixOf(int dirFd) {
    const std::string environment = readProcFile(dirFd, "environ", kMaxEnvironmentBytes);
    if (std::string prefix = environmentValue(environment, "WINEPREFIX"); prefix.starts_with('/')) {
        return prefix;
    }
    std::string home = environmentValue(environment, "HOME");
    if (!home.starts_with('/')) {
        struct stat owner {};
        const auto account =
            ::fstat(dirFd, &owner) == 0 ? accountOf(owner.st_uid) : std::optional<Account>();
        home = account ? account->home : std::string();
    }
    return home.starts_with('/') ? joinFolderAndName(home, ".wine") : std::string();
}

std::string pathOfArgument(int dirFd, std::string_view argument) {
    if (isWindowsPath(argument)) {
        return unixPathOfWindowsPath(argument, winePrefixOf(dirFd));
    }
    std::string path;
    if (argument.starts_with('/')) {
        path = argument;
    } else if (argument.find('/') != std::string_view::npos) {
        const std::string folder = readLink(dirFd, "cwd");
        if (folder.empty()) {
            return {};
        }
        path = (std::filesystem::path(folder) / argument).lexically_normal().string();
    } else {
        return {};  // a bare name, found through a search path that is not known here
    }
    return isRegularFile(path) ? path : std::string();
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

std::string programPathOf(int dirFd, std::string_view comm) {
    if (comm.empty()) {
        return {};
    }
    if (std::string exe = readLink(dirFd, "exe"); bearsName(fileNameOf(exe), comm)) {
        return exe;
    }
    const std::string cmdline = readProcFile(dirFd, "cmdline", kMaxCommandLineBytes);
    for (const std::string_view argument : pathArguments(cmdline)) {
        if (bearsName(fileNameOf(argument), comm)) {
            if (std::string path = pathOfArgument(dirFd, argument); !path.empty()) {
                return path;
            }
        }
    }
    return {};
}

std::string unixPathOfWindowsPath(std::string_view windowsPath, const std::string& winePrefix) {
    if (!isWindowsPath(windowsPath)) {
        return {};
    }
    const char drive = static_cast<char>(windowsPath[0] | 0x20);  // the links are lower case
    std::string path;
    if (!winePrefix.empty()) {
        const std::string link = winePrefix + "/dosdevices/" + drive + ":";
        if (char* resolved = ::realpath(link.c_str(), nullptr)) {
            path = resolved;
            ::free(resolved);
        }
    }
    if (path.empty() && drive == 'z') {
        path = "/";
    }
    std::string_view rest = windowsPath.substr(3);
    while (!path.empty() && !rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !isPathSeparator(rest[end])) {
            ++end;
        }
        const std::string_view part = rest.substr(0, end);
        rest.remove_prefix(end < rest.size() ? end + 1 : end);
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            path = std::filesystem::path(path).parent_path().string();
            continue;
        }
        path = entryOf(path, part);
    }
    return !path.empty() && isRegularFile(path) ? path : std::string();
}

}  // namespace vardex
