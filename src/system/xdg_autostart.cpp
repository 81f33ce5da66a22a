#include "system/xdg_autostart.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"

namespace vardex {
namespace {

// Characters that make an Exec argument need quotes (freedesktop.org Desktop Entry format, "The
// Exec key").
constexpr std::string_view kReservedInExec = " \t\n\"'\\><~|&;$*?#()`";
// Characters that keep a meaning inside the quotes and take a backslash there.
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned int min = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            min = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            min = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            min = 0x10000;
        } else {
            return false;
        }
        if (i + length > text.size()) {
            return false;
        }
        unsigned int code = lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool readWholeFile(const std::string& path, std::string& text) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char buffer[4096];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ok = false;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ok;
}

// Like `mkdir -p`, with the mode the base directory rules ask for on folders they create.
bool makeFolders(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode);
    }
    for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos == folder.size() || folder[pos] == '/') {
            const std::string part = folder.substr(0, pos);
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string_view trimmedKeyFilePart(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::string desktopExecArgument(std::string_view argument) {
    std::string quoted;
    const bool needsQuotes =
        argument.empty() || argument.find_first_of(kReservedInExec) != std::string_view::npos;
    if (needsQuotes) {
        quoted.push_back('"');
    }
    for (char c : argument) {
        if (needsQuotes && kEscapedInQuotes.find(c) != std::string_view::npos) {
            quoted.push_back('\\');
        }
        quoted.push_back(c);
        if (c == '%') {
            quoted.push_back('%');
        }
    }
    if (needsQuotes) {
        quoted.push_back('"');
    }

    // The Exec value is a key file string: its escapes are undone before the quotes are read.
    std::string value;
    for (char c : quoted) {
        switch (c) {
            case '\\':
                value += "\\\\";
                break;
            case '\n':
                value += "\\n";
                break;
            case '\t':
                value += "\\t";
                break;
            case '\r':
                value += "\\r";
                break;
            default:
                value.push_back(c);
        }
    }
    return value;
}

std::string desktopEntryText(std::string_view exePath) {
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=Vardex\n";
    text += "Exec=" + desktopExecArgument(exePath) + " " + std::string(kAutorunArgument) + "\n";
    text += "Terminal=false\n";
    text += "X-GNOME-Autostart-enabled=true\n";
    return text;
}

std::string autostartFolderFor(const char* xdgConfigHome, const char* home) {
    // Relative values are invalid by the base directory rules and are ignored.
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
        return joinFolderAndName(xdgConfigHome, "autostart");
    }
    if (home != nullptr && home[0] == '/') {
        return joinFolderAndName(joinFolderAndName(home, ".config"), "autostart");
    }
    return {};
}

std::string userAutostartFolder() {
    const char* home = std::getenv("HOME");
    std::string accountHome;
    if (home == nullptr || home[0] == '\0') {
        long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
            found != nullptr && found->pw_dir != nullptr) {
            accountHome = found->pw_dir;
        }
        home = accountHome.c_str();
    }
    return autostartFolderFor(std::getenv("XDG_CONFIG_HOME"), home);
}

XdgAutostartBackend::XdgAutostartBackend(std::string exePath, std::string autostartFolder)
    : m_exePath(std::move(exePath)), m_folder(std::move(autostartFolder)) {}

std::string XdgAutostartBackend::entryPath() const {
    return m_folder.empty() ? std::string() : joinFolderAndName(m_folder, kAutostartEntryName);
}

bool XdgAutostartBackend::isRegistered() {
    std::string text;
    if (m_folder.empty() || !readWholeFile(entryPath(), text)) {
        return false;
    }
    bool inEntryGroup = false;
    bool sawEntryGroup = false;
    bool hasExec = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string_view line =
            trimmedKeyFilePart(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            inEntryGroup = line == "[Desktop Entry]";
            sawEntryGroup = sawEntryGroup || inEntryGroup;
            continue;
        }
        const std::size_t eq = line.find('=');
        if (!inEntryGroup || eq == std::string_view::npos) {
            continue;
        }
        const std::string_view key = trimmedKeyFilePart(line.substr(0, eq));
        const std::string_view value = trimmedKeyFilePart(line.substr(eq + 1));
        if ((key == "Hidden" && value == "true") ||
            (key == "X-GNOME-Autostart-enabled" && value == "false")) {
            return false;
        }
        if (key == "Exec" && !value.empty()) {
            hasExec = true;
        }
    }
    return sawEntryGroup && hasExec;
}

bool XdgAutostartBackend::registerAtLogon() {
    // A session can only run an absolute path, and a key file holds UTF-8 only: an entry that
    // could not start this program would be a registration in name only.
    if (m_folder.empty() || m_exePath.empty() || m_exePath.front() != '/' ||
        !isValidUtf8(m_exePath) || !makeFolders(m_folder)) {
        return false;
    }
    std::string tempPath = joinFolderAndName(m_folder, ".vardex.desktop.XXXXXX");
    int fd = ::mkstemp(tempPath.data());
    if (fd < 0) {
        return false;
    }
    const bool written =
        ::fchmod(fd, 0644) == 0 && writeAll(fd, desktopEntryText(m_exePath)) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(tempPath.c_str(), entryPath().c_str()) != 0) {
        ::unlink(tempPath.c_str());
        return false;
    }
    // Make the rename itself survive a crash right after the click.
    int dirFd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool XdgAutostartBackend::unregisterAtLogon() {
    if (m_folder.empty()) {
        return false;
    }
    return ::unlink(entryPath().c_str()) == 0 || errno == ENOENT;
}

}  // namespace vardex
