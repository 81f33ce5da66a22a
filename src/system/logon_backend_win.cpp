#include <memory>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/user.h"
#include "system/logon_task.h"
#include "system/schtasks_logon.h"

namespace vardex {

std::unique_ptr<LogonBackend> createSystemLogonBackend() {
    // The runner dispatches the window's messages itself while schtasks runs.
    return std::make_unique<SchtasksLogonBackend>(
        [](const std::string& command) { return runConsoleCommandForResult(command); },
        [] { return isElevated(); }, currentUserName(), executablePath());
}

}  // namespace vardex
