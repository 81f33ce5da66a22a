#include "system/schtasks_logon.h"

#include <cstdio>
#include <utility>

#include "platform/paths.h"

namespace vardex {
namespace {

bool needsQuotes(std::string_view argument) {
    return argument.empty() || argument.find_first_of(" \t\"") != std::string_view::npos;
}

// One argument as the C runtime reads it back: in quotes, a quote written \", and backslashes
// doubled where they come before a quote (a run of them there would otherwise escape it).
std::string quotedArgument(std::string_view argument) {
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, '\\');
    out.push_back('"');
    return out;
}

std::string argumentFor(std::string_view argument) {
    return needsQuotes(argument) ? quotedArgument(argument) : std::string(argument);
}

// cmd.exe reads the line before the program does: outside what it takes for quotes, & | < > ^
// and parentheses act, and %NAME% is replaced. It counts every double quote as opening or
// closing, the escaped ones of the C runtime included, so its view is followed here and each such
// character outside its quotes gets a ^, which cmd.exe removes.
std::string escapedForCmd(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && std::string_view("&|<>^()%").find(c) != std::string_view::npos) {
            out.push_back('^');
        }
        out.push_back(c);
    }
    return out;
}

bool succeeded(const ConsoleResult& result) {
    return result.exitCode && *result.exitCode == 0;
}

}  // namespace

std::string schtasksQueryCommand() {
    return "schtasks /query /fo LIST /tn \"" + std::string(kLogonTaskName) + "\"";
}

std::string schtasksDeleteCommand() {
    return "schtasks /delete /F /tn \"" + std::string(kLogonTaskName) + "\"";
}

std::string schtasksCreateCommand(std::string_view userName, std::string_view exePath) {
    std::string_view folder;
    std::string_view fileName = exePath;
    if (std::size_t cut = lastPathSeparator(exePath); cut != std::string_view::npos) {
        folder = exePath.substr(0, cut);
        fileName = exePath.substr(cut + 1);
    }
    std::string program(folder);
    program += '\\';
    program += fileName;
    // The scheduler splits the value into program and arguments at the first blank outside
    // quotes.
    if (program.find_first_of(" \t") != std::string::npos) {
        program = "\"" + program + "\"";
    }
    const std::string run = program + " " + std::string(kAutorunArgument);

    std::string command = "schtasks.exe /create /tn \"" + std::string(kLogonTaskName) + "\" /ru ";
    command += argumentFor(userName);
    command += " /sc ONLOGON /RL HIGHEST /tr ";
    command += quotedArgument(run);
    return escapedForCmd(command);
}

bool schtasksOutputNamesTask(std::string_view queryOutput) {
    return queryOutput.find(kLogonTaskName) != std::string_view::npos;
}

SchtasksLogonBackend::SchtasksLogonBackend(CommandRunner run, std::function<bool()> isAdmin,
                                           std::string userName, std::string exePath)
    : m_run(std::move(run)),
      m_isAdmin(std::move(isAdmin)),
      m_userName(std::move(userName)),
      m_exePath(std::move(exePath)) {}

bool SchtasksLogonBackend::hasRequiredRights() {
    return m_isAdmin && m_isAdmin();
}

bool SchtasksLogonBackend::isRegistered() {
    if (!m_run) {
        return false;
    }
    const ConsoleResult result = m_run(schtasksQueryCommand());
    return succeeded(result) && schtasksOutputNamesTask(result.output);
}

bool SchtasksLogonBackend::registerAtLogon() {
    if (!m_run) {
        return false;
    }
    if (m_userName.empty() || m_exePath.empty()) {
        std::fputs("vardex: no logon task without the user's name and the program's path\n",
                   stderr);
        return false;
    }
    return succeeded(m_run(schtasksCreateCommand(m_userName, m_exePath)));
}

bool SchtasksLogonBackend::unregisterAtLogon() {
    return m_run && succeeded(m_run(schtasksDeleteCommand()));
}

}  // namespace vardex
