#include "system/xdg_autostart.h"

#include <string>
#include <system_error>
#include <utility>

#include "core/text_encoding.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/report.h"

namespace vardex {
namespace {

// Characters that make an Exec argument need quotes (freedesktop.org Desktop Entry format, "The
// Exec key").
constexpr std::string_view kReservedInExec = " \t\n\"'\\><~|&;$*?#()`";
// Characters that keep a meaning inside the quotes and take a backslash there.
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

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

std::string userAutostartFolder() {
    const std::string settings = userConfigFolder();
    return settings.empty() ? std::string() : joinFolderAndName(settings, "autostart");
}

XdgAutostartBackend::XdgAutostartBackend(std::string exePath, std::string autostartFolder)
    : m_exePath(std::move(exePath)), m_folder(std::move(autostartFolder)) {}

std::string XdgAutostartBackend::entryPath() const {
    return m_folder.empty() ? std::string() : joinFolderAndName(m_folder, kAutostartEntryName);
}

bool XdgAutostartBackend::isRegistered() {
    std::string text;
    std::error_code ignored;  // no entry, or none that can be read: not registered
    if (m_folder.empty() || !readWholeFile(entryPath(), text, ignored)) {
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
    constexpr std::string_view kWhat = "cannot register the program to start at logon";
    if (m_folder.empty()) {
        reportFailure(kWhat, "no folder for the user's settings is known");
        return false;
    }
    // A session can only run an absolute path, and a key file holds UTF-8 only: an entry that
    // could not start this program would be a registration in name only.
    if (m_exePath.empty() || m_exePath.front() != '/' || !isValidUtf8(m_exePath)) {
        reportFailure(kWhat,
                      "the program's path \"" + m_exePath + "\" is not an absolute UTF-8 path");
        return false;
    }
    std::error_code error;
    if (!makeFolders(m_folder, error) ||
        !writeFileAtomically(entryPath(), desktopEntryText(m_exePath), error)) {
        reportFailure(std::string(kWhat) + ": " + entryPath(), error);
        return false;
    }
    return true;
}

bool XdgAutostartBackend::unregisterAtLogon() {
    if (m_folder.empty()) {
        reportFailure("cannot remove the program's start at logon",
                      "no folder for the user's settings is known");
        return false;
    }
    std::error_code error;
    if (!removeFile(entryPath(), error)) {
        reportFailure("cannot remove the program's start at logon: " + entryPath(), error);
        return false;
    }
    return true;
}

}  // namespace vardex
