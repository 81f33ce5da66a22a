#include "platform/user_environment_linux.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace vardex {
namespace {

std::string_view nameOf(std::string_view entry) {
    return entry.substr(0, entry.find('='));
}

// Whether a value names a place at or below `place`: as a whole, or as a part of an address or a
// list ("unix:path=/run/user/0/bus", "unix:/run/user/0/pulse/native").
bool pointsInto(std::string_view value, std::string_view place) {
    if (place.empty() || place == "/") {
        return false;
    }
    constexpr std::string_view kBefore = ":=,; ";
    constexpr std::string_view kAfter = "/:,; ";
    for (std::size_t at = value.find(place); at != std::string_view::npos;
         at = value.find(place, at + 1)) {
        const std::size_t end = at + place.size();
        if ((at == 0 || kBefore.find(value[at - 1]) != std::string_view::npos) &&
            (end == value.size() || kAfter.find(value[end]) != std::string_view::npos)) {
            return true;
        }
    }
    return false;
}

bool isSessionVariable(std::string_view name) {
    constexpr std::array<std::string_view, 8> kNames = {"HOME",       "USER",
                                                        "LOGNAME",    "SHELL",
                                                        "MAIL",       "XDG_RUNTIME_DIR",
                                                        "PKEXEC_UID", "DBUS_SESSION_BUS_ADDRESS"};
    return std::find(kNames.begin(), kNames.end(), name) != kNames.end() ||
           name.starts_with("SUDO_");
}

}  // namespace

UserSession sessionOf(const Account& account) {
    UserSession session;
    session.account = account;
    const std::string folder = "/run/user/" + std::to_string(account.uid);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == account.uid) {
        session.runtimeFolder = folder;
        const std::string bus = folder + "/bus";
        if (::lstat(bus.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
            session.sessionBus = bus;
        }
    }
    return session;
}

std::vector<std::string> environmentForUser(const std::vector<std::string>& toolEnvironment,
                                            const UserSession& user,
                                            const std::vector<std::string>& toolPlaces) {
    std::vector<std::string> environment;
    for (const std::string& entry : toolEnvironment) {
        const std::string_view name = nameOf(entry);
        if (name.size() == entry.size() || isSessionVariable(name)) {
            continue;
        }
        const std::string_view value = std::string_view(entry).substr(name.size() + 1);
        // A search path that names a folder of root's only costs the user a folder not searched.
        if (name == "PATH" ||
            std::none_of(toolPlaces.begin(), toolPlaces.end(),
                         [&](const std::string& place) { return pointsInto(value, place); })) {
            environment.push_back(entry);
        }
    }
    const Account& account = user.account;
    environment.push_back("HOME=" + (account.home.empty() ? std::string("/") : account.home));
    environment.push_back("USER=" + account.name);
    environment.push_back("LOGNAME=" + account.name);
    if (!account.shell.empty()) {
        environment.push_back("SHELL=" + account.shell);
    }
    if (!user.runtimeFolder.empty()) {
        environment.push_back("XDG_RUNTIME_DIR=" + user.runtimeFolder);
    }
    if (!user.sessionBus.empty()) {
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + user.sessionBus);
    }
    return environment;
}

}  // namespace vardex
