#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "system/logon_task.h"

// Start at logon through the Windows task scheduler: a task that runs this program with
// "-autorun" at logon, with the highest run level, as the user who asked for it. The commands go
// to schtasks through the console command runner. Plain logic over a runner and a rights check,
// so that it can be exercised anywhere.
namespace vardex {

inline constexpr std::string_view kLogonTaskName = "MyTolvaneAutoStart";

std::string schtasksQueryCommand();
std::string schtasksDeleteCommand();
// `exePath` is split at its last separator into folder and file name, which are joined again
// with one backslash. The command runs through cmd.exe, and schtasks reads its arguments by the
// C runtime's rules; both must see each value as one argument:
// - a user name with a blank, a tab or a double quote is put in quotes ("John Smith");
// - a program path with a blank or a tab is quoted inside the /tr value, so that the scheduler
//   runs that program and not the path's first word: /tr "\"C:\Program Files\x.exe\" -autorun";
// - characters that cmd.exe would act on (& | < > ^ ( ) %) where it sees no quotes are escaped
//   with ^, which cmd.exe removes again.
// A plain name and path give the command exactly as the scheduler's classic form has it.
std::string schtasksCreateCommand(std::string_view userName, std::string_view exePath);

// Case-sensitive byte search for the task's name in the query's output.
bool schtasksOutputNamesTask(std::string_view queryOutput);

class SchtasksLogonBackend final : public LogonBackend {
public:
    using CommandRunner = std::function<ConsoleResult(const std::string& commandLine)>;

    // `isAdmin`: whether the program runs with administrator rights. `userName`: the account's
    // name without a domain; `exePath`: this program's full path.
    SchtasksLogonBackend(CommandRunner run, std::function<bool()> isAdmin, std::string userName,
                         std::string exePath);

    bool hasRequiredRights() override;
    // The query succeeded (exit code 0) and its output names the task.
    bool isRegistered() override;
    // Success is schtasks' exit code 0, never a word of its output: the output is in the
    // system's language. A registration without a user name or program path is not attempted
    // (/ru with an empty name would make a task that runs as the system).
    bool registerAtLogon() override;
    bool unregisterAtLogon() override;

private:
    CommandRunner m_run;
    std::function<bool()> m_isAdmin;
    std::string m_userName;
    std::string m_exePath;
};

}  // namespace vardex
