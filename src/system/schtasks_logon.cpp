#include "system/schtasks_logon.h"

#include <utility>

#include "platform/paths.h"

namespace vardex {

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
    std::string command = "schtasks.exe /create /tn \"" + std::string(kLogonTaskName) + "\" /ru ";
    command += userName;
    command += " /sc ONLOGON /RL HIGHEST /tr \"";
    command += folder;
    command += '\\';
    command += fileName;
    command += " ";
    command += kAutorunArgument;
    command += "\"";
    return command;
}

bool schtasksOutputNamesTask(std::string_view queryOutput) {
    return queryOutput.find(kLogonTaskName) != std::string_view::npos;
}

bool schtasksOutputReportsSuccess(std::string_view output) {
    return output.find(kSchtasksSuccessWord) != std::string_view::npos;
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
    return m_run && schtasksOutputNamesTask(m_run(schtasksQueryCommand()));
}

bool SchtasksLogonBackend::registerAtLogon() {
    return m_run &&
           schtasksOutputReportsSuccess(m_run(schtasksCreateCommand(m_userName, m_exePath)));
}

bool SchtasksLogonBackend::unregisterAtLogon() {
    return m_run && schtasksOutputReportsSuccess(m_run(schtasksDeleteCommand()));
}

}  // namespace vardex
