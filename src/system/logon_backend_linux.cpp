#include "platform/files.h"
#include "system/logon_task.h"
#include "system/xdg_autostart.h"

namespace vardex {

// Linux desktops start the user's programs at logon from XDG autostart entries.
std::unique_ptr<LogonBackend> createSystemLogonBackend() {
    return std::make_unique<XdgAutostartBackend>(executablePath(), userAutostartFolder());
}

}  // namespace vardex
