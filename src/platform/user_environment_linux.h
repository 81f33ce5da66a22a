#pragma once

#include <string>
#include <vector>

#include "platform/account_linux.h"

// Private to the Linux files of this folder: the environment of a program that a tool running as
// root starts with a desktop user's rights.
namespace vardex {

// The places of the desktop session a user's programs reach through their environment.
struct UserSession {
    Account account;
    std::string runtimeFolder;  // /run/user/UID when the user has one; else empty
    std::string sessionBus;     // the session bus's socket in that folder, when there is one
};

// /run/user/UID and its bus, when they are there and the user's.
UserSession sessionOf(const Account& account);

// The tool's own environment ("NAME=value" entries) made the user's: who the user is (HOME, USER,
// LOGNAME, SHELL) and where the user's session is (XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS) come
// from the user's account and session, and are left out when the user has none; what tells of the
// tool's own session (MAIL, the SUDO_ variables, PKEXEC_UID) and every value but PATH that points
// into one of `toolPlaces` (root's home and runtime folder: XDG_CONFIG_HOME=/root/.config,
// XAUTHORITY=/root/.Xauthority, PULSE_SERVER=unix:/run/user/0/pulse/native, ...) are dropped.
// Everything else is kept as it is.
std::vector<std::string> environmentForUser(const std::vector<std::string>& toolEnvironment,
                                            const UserSession& user,
                                            const std::vector<std::string>& toolPlaces);

}  // namespace vardex
