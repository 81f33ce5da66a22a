#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/account_linux.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/unique_fd_linux.h"

namespace vardex {
namespace {

std::string folderOf(const std::string& path) {
    std::string folder(folderWithSeparatorOf(path));
    if (folder.empty()) {
        return ".";
    }
    if (folder.size() > 1) {
        folder.pop_back();
    }
    return folder;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads from the descriptor until its end, or until more than `maxBytes` have come.
bool readAll(int fd, std::string& bytes, std::size_t maxBytes, std::error_code& error) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = lastSystemError();
            return false;
        }
        if (n == 0) {
            return true;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > maxBytes) {
            error = std::make_error_code(std::errc::file_too_large);
            return false;
        }
    }
}

// Opens a file to read it whole: without waiting for a pipe's writer, and only when it is a
// regular file. `info` receives what fstat says of it.
UniqueFd openRegularFile(const std::string& path, struct stat& info, std::error_code& error) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0) {
        error = lastSystemError();
        return UniqueFd();
    }
    if (!S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? std::make_error_code(std::errc::is_a_directory)
                                      : make_error_code(FileRefusal::NotRegularFile);
        return UniqueFd();
    }
    return fd;
}

// The prefix of the temporary files for `name`, hidden so that they do not clutter the folder.
std::string temporaryPrefix(std::string_view name) {
    std::string prefix(".");
    prefix.append(name).append(".tmp.");
    return prefix;
}

// The file that a save of `path` replaces: the path itself, or a link's target. A link is
// followed (the link stays, its target gets the new content) only to a regular file of the link's
// own user, and, unless the tool runs as root, that user must be the tool's: a link kept in a
// repository of one's settings works, a link planted to another user's file does not. What is
// there must be a regular file, or nothing. `info` receives what stat says of it.
bool replaceableFile(const std::string& path, std::string& target, struct stat& info, bool& exists,
                     std::error_code& error) {
    target = path;
    exists = false;
    struct stat linkInfo {};
    if (::lstat(path.c_str(), &linkInfo) != 0) {
        if (errno == ENOENT) {
            return true;
        }
        error = lastSystemError();
        return false;
    }
    if (S_ISLNK(linkInfo.st_mode)) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved == nullptr) {
            error = lastSystemError();  // a link to nothing is not followed into a new file
            return false;
        }
        target = resolved;
        ::free(resolved);
        if (::lstat(target.c_str(), &info) != 0) {
            error = lastSystemError();
            return false;
        }
        if (info.st_uid != linkInfo.st_uid || (::geteuid() != 0 && info.st_uid != ::geteuid())) {
            error = make_error_code(FileRefusal::LinkToAnotherUsersFile);
            return false;
        }
    } else {
        info = linkInfo;
    }
    if (!S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? std::make_error_code(std::errc::is_a_directory)
                                      : make_error_code(FileRefusal::NotRegularFile);
        return false;
    }
    exists = true;
    return true;
}

bool isAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

}  // namespace

std::string executablePath() {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            return std::string();
        }
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    // After the program file was replaced (an update, a rebuild) the link names the old file this
    // way; the path is where the new file now is.
    constexpr std::string_view kDeleted = " (deleted)";
    if (buffer.ends_with(kDeleted)) {
        buffer.resize(buffer.size() - kDeleted.size());
    }
    return buffer;
}

std::string userConfigFolder() {
    // Relative values are invalid by the base directory rules and are ignored.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (isAbsolute(xdg)) {
        return xdg;
    }
    std::string home;
    if (const char* fromEnvironment = std::getenv("HOME"); isAbsolute(fromEnvironment)) {
        home = fromEnvironment;
    } else if (const auto account = accountOf(::getuid());
               account && isAbsolute(account->home.c_str())) {
        // Started without a login environment (a service, `env -i`).
        home = account->home;
    } else {
        return std::string();
    }
    return joinFolderAndName(home, ".config");
}

bool fileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool isWritableFolder(const std::string& folder) {
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

bool makeFolders(const std::string& folder, std::error_code& error) {
    struct stat info {};
    for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos < folder.size() && folder[pos] != '/') {
            continue;
        }
        const std::string part = folder.substr(0, pos);
        // The base directory rules ask for 0700 on the folders they make.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = lastSystemError();
            return false;
        }
    }
    if (::stat(folder.c_str(), &info) != 0) {
        error = lastSystemError();
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        error = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    return true;
}

bool readWholeFile(const std::string& path, std::string& bytes, std::error_code& error,
                   std::size_t maxBytes) {
    bytes.clear();
    struct stat info {};
    const UniqueFd fd = openRegularFile(path, info, error);
    if (!fd.valid()) {
        return false;
    }
    if (info.st_size > 0 && static_cast<std::size_t>(info.st_size) <= maxBytes) {
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    return readAll(fd.get(), bytes, maxBytes, error);
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::error_code& error) {
    std::string target;
    struct stat old {};
    bool exists = false;
    if (!replaceableFile(path, target, old, exists, error)) {
        return false;
    }
    const std::string folder = folderOf(target);
    const std::string name(fileNameOf(target));
    // Everything below happens in the folder that was opened here, so that the file checked
    // above is the one replaced, even when a part of the path changes meanwhile.
    const UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) {
        error = lastSystemError();
        return false;
    }
    struct stat now {};
    const bool stillThere = ::fstatat(dir.get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (stillThere != exists ||
        (exists && (now.st_dev != old.st_dev || now.st_ino != old.st_ino))) {
        error = std::make_error_code(std::errc::resource_unavailable_try_again);
        return false;
    }
    static std::atomic<unsigned> counter{0};
    std::string temporary;
    UniqueFd fd;
    for (int attempt = 0; attempt < 100 && !fd.valid(); ++attempt) {
        temporary =
            temporaryPrefix(name) + std::to_string(::getpid()) + "." + std::to_string(counter++);
        // A file that replaces another is the user's alone until it has the old one's rights.
        fd.reset(::openat(dir.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          exists ? 0600 : 0666));
        if (!fd.valid() && errno != EEXIST) {
            error = lastSystemError();
            return false;
        }
    }
    if (!fd.valid()) {
        error = std::make_error_code(std::errc::file_exists);
        return false;
    }
    bool ok = true;
    if (exists) {
        // Started with root rights: the user's file must stay the user's.
        ok = (::geteuid() != 0 || ::fchown(fd.get(), old.st_uid, old.st_gid) == 0) &&
             ::fchmod(fd.get(), old.st_mode & 07777) == 0;
    }
    ok = ok && writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    if (!ok) {
        error = lastSystemError();
    }
    if (::close(fd.release()) != 0 && ok) {
        error = lastSystemError();
        ok = false;
    }
    if (ok && ::renameat(dir.get(), temporary.c_str(), dir.get(), name.c_str()) != 0) {
        error = lastSystemError();
        ok = false;
    }
    if (!ok) {
        ::unlinkat(dir.get(), temporary.c_str(), 0);
        return false;
    }
    ::fsync(dir.get());
    return true;
}

bool isReplaceable(const std::string& path, std::error_code& error) {
    std::string target;
    struct stat info {};
    bool exists = false;
    return replaceableFile(path, target, info, exists, error);
}

NewFileResult copyToNewFile(const std::string& source, const std::string& target,
                            std::error_code& error, std::size_t maxBytes) {
    struct stat info {};
    const UniqueFd in = openRegularFile(source, info, error);
    if (!in.valid()) {
        return NewFileResult::Failed;
    }
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        error = std::make_error_code(std::errc::file_too_large);
        return NewFileResult::Failed;
    }
    // Made for the user alone, then given the source's permission bits and, when the tool runs
    // as root, its owner: a copy of a private file is as private as the file.
    UniqueFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out.valid()) {
        error = lastSystemError();
        return error == std::errc::file_exists ? NewFileResult::Exists : NewFileResult::Failed;
    }
    bool ok = (::geteuid() != 0 || ::fchown(out.get(), info.st_uid, info.st_gid) == 0) &&
              ::fchmod(out.get(), info.st_mode & 0777) == 0;
    char buffer[65536];
    std::size_t copied = 0;
    while (ok) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0) {
            break;
        }
        ok = n > 0 && writeAll(out.get(), std::string_view(buffer, static_cast<std::size_t>(n)));
        copied += n > 0 ? static_cast<std::size_t>(n) : 0;
        if (ok && copied > maxBytes) {
            // A file that grows while it is copied, or a link to one that never ends.
            errno = EFBIG;
            ok = false;
        }
    }
    ok = ok && ::fsync(out.get()) == 0;
    if (!ok) {
        error = lastSystemError();
    }
    if (::close(out.release()) != 0 && ok) {
        error = lastSystemError();
        ok = false;
    }
    if (!ok) {
        ::unlink(target.c_str());
        return NewFileResult::Failed;
    }
    return NewFileResult::Written;
}

bool removeFile(const std::string& path, std::error_code& error) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) {
        return true;
    }
    error = lastSystemError();
    return false;
}

void removeStaleTemporaryFiles(const std::string& path) {
    const std::string folder = folderOf(path);
    const std::string prefix = temporaryPrefix(fileNameOf(path));
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (!name.starts_with(prefix)) {
            continue;
        }
        // <prefix><pid>.<counter>: only a file whose writer has gone is stale.
        const std::string_view rest = name.substr(prefix.size());
        pid_t pid = 0;
        const auto result = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
        if (result.ec != std::errc() || pid <= 0 || result.ptr == rest.data() + rest.size() ||
            *result.ptr != '.') {
            continue;
        }
        if (::kill(pid, 0) != 0 && errno == ESRCH) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

}  // namespace vardex
