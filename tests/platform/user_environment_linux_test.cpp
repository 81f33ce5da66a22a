#include "platform/user_environment_linux.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vardex {
namespace {

TEST(UserEnvironmentTest, TheUsersOwnValuesAndNothingOfRoots) {
    Account user;
    user.uid = 1000;
    user.name = "gamer";
    user.home = "/home/gamer";
    user.shell = "/bin/zsh";
    const std::vector<std::string> root = {
        "PATH=/usr/local/sbin:/usr/bin:/root/bin",
        "LANG=zh_CN.UTF-8",
        "DISPLAY=:0",
        "HOME=/root",
        "USER=root",
        "LOGNAME=root",
        "SHELL=/bin/bash",
        "MAIL=/var/mail/root",
        "XDG_RUNTIME_DIR=/run/user/0",
        "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/0/bus",
        "XDG_CONFIG_HOME=/root/.config",
        "XAUTHORITY=/root/.Xauthority",
        "PULSE_SERVER=unix:/run/user/0/pulse/native",
        "WINEPREFIX=/root",
        "ROOTLESS=/rootless/x",  // only looks like root's home
        "SUDO_UID=1000",
        "SUDO_COMMAND=/usr/bin/vardex",
        "PKEXEC_UID=1000",
        "NOVALUE",
    };
    const std::vector<std::string> places = {"/root", "/run/user/0"};
    struct Case {
        const char* what;
        UserSession session;
        std::vector<std::string> session_values;
    };
    const Case cases[] = {
        {"with a session",
         UserSession{user, "/run/user/1000", "/run/user/1000/bus"},
         {"XDG_RUNTIME_DIR=/run/user/1000",
          "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus"}},
        {"with a runtime folder only",
         UserSession{user, "/run/user/1000", ""},
         {"XDG_RUNTIME_DIR=/run/user/1000"}},
        {"without a session", UserSession{user, "", ""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> expected = {"PATH=/usr/local/sbin:/usr/bin:/root/bin",
                                             "LANG=zh_CN.UTF-8",
                                             "DISPLAY=:0",
                                             "ROOTLESS=/rootless/x",
                                             "HOME=/home/gamer",
                                             "USER=gamer",
                                             "LOGNAME=gamer",
                                             "SHELL=/bin/zsh"};
        expected.insert(expected.end(), c.session_values.begin(), c.session_values.end());
        EXPECT_EQ(environmentForUser(root, c.session, places), expected);
    }
}

}  // namespace
}  // namespace vardex
