#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "system/logon_task.h"

// Start at logon through the Windows task scheduler: a task that runs this program with
// "-autorun" at logon, with the highest run level, as the user who asked for it. The commands go
// to schtasks through the console command runner; only words in their output are looked at.
// Plain logic over a runner and a rights check, so that it can be exercised anywhere.
namespace vardex {

inline constexpr std::string_view kLogonTaskName = "MyTolvaneAutoStart";
// What the scheduler prints when a create or delete worked. The runner must hand the console's
// output back as UTF-8 for this search to hold.
inline constexpr std::string_view kSchtasksSuccessWord = "成功";

std::string schtasksQueryCommand();
std::string schtasksDeleteCommand();
// `exePath` is split at its last separator into folder and file name, which are joined again
// with one backslash. Neither the user name nor the path is guarded against quotes; the user
// name is passed unquoted.
std::string schtasksCreateCommand(std::string_view userName, std::string_view exePath);

// Case-sensitive byte searches in the command output.
bool schtasksOutputNamesTask(std::string_view queryOutput);
bool schtasksOutputReportsSuccess(std::string_view output);

class SchtasksLogonBackend final : public LogonBackend {
public:
    using CommandRunner = std::function<std::string(const std::string& commandLine)>;

    // `isAdmin`: whether the program runs with administrator rights (IsNTAdmin on Windows).
    // `userName`: as GetUserNameA reports it; `exePath`: this program's full path.
    SchtasksLogonBackend(CommandRunner run, std::function<bool()> isAdmin, std::string userName,
                         std::string exePath);

    bool hasRequiredRights() override;
    bool isRegistered() override;
    bool registerAtLogon() override;
    bool unregisterAtLogon() override;

private:
    CommandRunner m_run;
    std::function<bool()> m_isAdmin;
    std::string m_userName;
    std::string m_exePath;
};

}  // namespace vardex
