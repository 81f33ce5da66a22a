#pragma once

#include <string>
#include <string_view>

#include "system/logon_task.h"

// Start at logon on Linux desktops: an XDG autostart entry, vardex.desktop in the user's
// autostart folder, that runs this program with "-autorun" when the user's session starts. The
// session starts it with the user's own rights, so changing it needs no administrator rights.
namespace vardex {

inline constexpr std::string_view kAutostartEntryName = "vardex.desktop";

// One argument of an Exec line, written so that a desktop session reads it back unchanged:
// quoted when it holds a reserved character (blank, quotes, "$", "\" and the like) with the
// characters that stay special inside quotes escaped, "%" doubled, and the key file's own
// escapes for "\" and control characters applied on top.
std::string desktopExecArgument(std::string_view argument);

// The whole entry for a program at `exePath`.
std::string desktopEntryText(std::string_view exePath);

// The user's autostart folder: "autostart" in the folder for the user's settings. Empty when that
// is unknown.
std::string userAutostartFolder();

class XdgAutostartBackend final : public LogonBackend {
public:
    XdgAutostartBackend(std::string exePath, std::string autostartFolder);

    bool hasRequiredRights() override { return true; }
    // True when the entry exists and the session has not been told to skip it (Hidden=true,
    // X-GNOME-Autostart-enabled=false).
    bool isRegistered() override;
    // Writes the entry whole or not at all (see writeFileAtomically). Creates the folder when
    // needed.
    bool registerAtLogon() override;
    // An entry that is already gone counts as removed.
    bool unregisterAtLogon() override;

    std::string entryPath() const;

private:
    std::string m_exePath;
    std::string m_folder;
};

}  // namespace vardex
