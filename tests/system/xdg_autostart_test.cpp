#include "system/xdg_autostart.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/console.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/stderr_capture.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace vardex {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::readFile;
using testing::writeFile;

// An Exec value read back as a desktop session reads it: the key file's string escapes first,
// then the quoting into arguments, then "%%" as a literal "%".
std::vector<std::string> parseExecValue(std::string_view value) {
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            unescaped.push_back(next == 's'   ? ' '
                                : next == 'n' ? '\n'
                                : next == 't' ? '\t'
                                : next == 'r' ? '\r'
                                              : next);
        } else {
            unescaped.push_back(value[i]);
        }
    }
    std::vector<std::string> args;
    std::optional<std::string> current;
    for (std::size_t i = 0; i < unescaped.size(); ++i) {
        const char c = unescaped[i];
        if (c == ' ') {
            if (current) {
                args.push_back(*current);
            }
            current.reset();
        } else if (c == '"') {
            current = current.value_or("");
            for (++i; i < unescaped.size() && unescaped[i] != '"'; ++i) {
                if (unescaped[i] == '\\' && i + 1 < unescaped.size()) {
                    ++i;
                }
                current->push_back(unescaped[i]);
            }
        } else {
            current = current.value_or("") + c;
        }
    }
    if (current) {
        args.push_back(*current);
    }
    for (std::string& arg : args) {
        std::string plain;
        for (std::size_t i = 0; i < arg.size(); ++i) {
            plain.push_back(arg[i]);
            if (arg[i] == '%' && i + 1 < arg.size() && arg[i + 1] == '%') {
                ++i;
            }
        }
        arg = plain;
    }
    return args;
}

std::string execValueOf(const std::string& entryText) {
    const std::size_t at = entryText.find("\nExec=");
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t start = at + 6;
    return entryText.substr(start, entryText.find('\n', start) - start);
}

TEST(DesktopExecTest, QuotesAndEscapesByTheEntryRules) {
    struct Case {
        const char* argument;
        const char* written;
    };
    const Case cases[] = {
        {"/usr/bin/vardex", "/usr/bin/vardex"},
        {"/opt/my tools/vardex", "\"/opt/my tools/vardex\""},
        {"/opt/a\"b/vardex", R"("/opt/a\\"b/vardex")"},
        {"/opt/a$b/vardex", R"("/opt/a\\$b/vardex")"},
        {"/opt/a`b/vardex", R"("/opt/a\\`b/vardex")"},
        {"/opt/a\\b/vardex", R"("/opt/a\\\\b/vardex")"},
        {"/opt/it's/vardex", "\"/opt/it's/vardex\""},
        {"/opt/100%/vardex", "/opt/100%%/vardex"},
        {"/opt/100% $x/vardex", R"("/opt/100%% \\$x/vardex")"},
        {"/opt/a\nb/vardex", R"("/opt/a\nb/vardex")"},
        {"", "\"\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(desktopExecArgument(c.argument), c.written) << c.argument;
    }
}

TEST(DesktopExecTest, EntryRunsTheProgramWithAutorun) {
    const char* paths[] = {
        "/usr/bin/vardex",
        "/home/user/My Programs/vardex",
        "/opt/it's \"quoted\"/vardex",
        "/opt/$HOME/`id`/vardex",
        "/opt/back\\slash\\\\double/vardex",
        "/opt/100% sure/vardex",
        "/opt/tab\there/new\nline/vardex",
        "/opt/a;b&c|d<e>f*g?h#i(j)k~l/vardex",
        "/opt/中文 目录/进程管理",
    };
    for (const char* path : paths) {
        const std::string entry = desktopEntryText(path);
        EXPECT_THAT(parseExecValue(execValueOf(entry)), ElementsAre(path, "-autorun")) << entry;
    }
}

TEST(DesktopExecTest, EntryDeclaresAnApplicationToStart) {
    const std::string entry = desktopEntryText("/usr/bin/vardex");
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    for (const char* line :
         {"\nType=Application\n", "\nName=Vardex\n", "\nExec=/usr/bin/vardex -autorun\n",
          "\nX-GNOME-Autostart-enabled=true\n"}) {
        EXPECT_NE(entry.find(line), std::string::npos) << line;
    }
}

// A private XDG_CONFIG_HOME whose autostart folder does not exist yet.
class AutostartFolderFixture : public ::testing::Test {
protected:
    fs::path entryPath() const { return m_configHome / "autostart" / "vardex.desktop"; }
    XdgAutostartBackend backendFor(const std::string& exePath) const {
        return XdgAutostartBackend(exePath, userAutostartFolder());
    }

    const testing::TempFolder m_root{"vardex-xdg"};
    const fs::path m_configHome = m_root / "config home";
    const testing::ScopedEnvironment m_environment{"XDG_CONFIG_HOME", m_configHome.c_str()};
};

TEST_F(AutostartFolderFixture, CreateQueryRemove) {
    XdgAutostartBackend backend = backendFor("/opt/my \"tools\"/vardex");
    EXPECT_EQ(backend.entryPath(), entryPath().string());
    EXPECT_TRUE(backend.hasRequiredRights());
    EXPECT_FALSE(backend.isRegistered());

    ASSERT_TRUE(backend.registerAtLogon());
    EXPECT_TRUE(backend.isRegistered());
    EXPECT_EQ(readFile(entryPath()), desktopEntryText("/opt/my \"tools\"/vardex"));
    // Nothing but the entry is left behind in the folder.
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(entryPath().parent_path())) {
        names.push_back(item.path().filename().string());
    }
    EXPECT_THAT(names, ElementsAre("vardex.desktop"));

    // Registering again replaces the entry, e.g. after the program moved.
    XdgAutostartBackend moved = backendFor("/usr/local/bin/vardex");
    ASSERT_TRUE(moved.registerAtLogon());
    EXPECT_EQ(readFile(entryPath()), desktopEntryText("/usr/local/bin/vardex"));

    EXPECT_TRUE(backend.unregisterAtLogon());
    EXPECT_FALSE(fs::exists(entryPath()));
    EXPECT_FALSE(backend.isRegistered());
    // Already gone is what was asked for.
    EXPECT_TRUE(backend.unregisterAtLogon());
}

TEST_F(AutostartFolderFixture, EntriesTheSessionSkipsAreNotRegistrations) {
    XdgAutostartBackend backend = backendFor("/usr/bin/vardex");
    fs::create_directories(entryPath().parent_path());
    const std::string base = "[Desktop Entry]\nType=Application\nName=Vardex\n";
    struct Case {
        const char* name;
        std::string text;
        bool registered;
    };
    const Case cases[] = {
        {"ours", desktopEntryText("/usr/bin/vardex"), true},
        {"someone else's program", base + "Exec=/usr/bin/other\n", true},
        {"hidden", base + "Exec=/usr/bin/vardex -autorun\nHidden=true\n", false},
        {"switched off in the session settings",
         base + "Exec=/usr/bin/vardex -autorun\nX-GNOME-Autostart-enabled = false\n", false},
        {"switched off in another group", base + "Exec=/usr/bin/vardex\n[Other]\nHidden=true\n",
         true},
        {"no Exec", base, false},
        {"not an entry", "garbage\n", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        writeFile(entryPath(), c.text);
        EXPECT_EQ(backend.isRegistered(), c.registered) << c.name;
    }
}

// The user sees "自动启动操作失败" only; why goes to standard error.
TEST_F(AutostartFolderFixture, UnusableProgramPathOrFolderFailsAndSaysWhy) {
    fs::create_directories(m_configHome);
    for (const char* path : {"", "relative/vardex", "/opt/\xFF\xFE/vardex"}) {
        const testing::StderrCapture stderrText;
        XdgAutostartBackend backend = backendFor(path);
        EXPECT_FALSE(backend.registerAtLogon()) << path;
        EXPECT_FALSE(fs::exists(entryPath())) << path;
        EXPECT_EQ(stderrText.text(),
                  "vardex: cannot register the program to start at logon: the program's path \"" +
                      std::string(path) + "\" is not an absolute UTF-8 path\n");
    }

    // The autostart folder's place is taken by a file.
    writeFile(m_configHome / "autostart", "x");
    XdgAutostartBackend blocked = backendFor("/usr/bin/vardex");
    {
        const testing::StderrCapture stderrText;
        EXPECT_FALSE(blocked.registerAtLogon());
        EXPECT_FALSE(blocked.isRegistered());
        EXPECT_FALSE(blocked.unregisterAtLogon());
        EXPECT_EQ(stderrText.text(),
                  "vardex: cannot register the program to start at logon: " + entryPath().string() +
                      ": Not a directory\n"
                      "vardex: cannot remove the program's start at logon: " +
                      entryPath().string() + ": Not a directory\n");
    }

    XdgAutostartBackend nowhere("/usr/bin/vardex", "");
    const testing::StderrCapture stderrText;
    EXPECT_FALSE(nowhere.registerAtLogon());
    EXPECT_FALSE(nowhere.isRegistered());
    EXPECT_FALSE(nowhere.unregisterAtLogon());
    EXPECT_EQ(stderrText.text(),
              "vardex: cannot register the program to start at logon: no folder for the user's "
              "settings is known\n"
              "vardex: cannot remove the program's start at logon: no folder for the user's "
              "settings is known\n");
}

TEST_F(AutostartFolderFixture, SystemBackendNamesTheRunningProgram) {
    std::string self(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
    ASSERT_GT(n, 0);
    self.resize(static_cast<std::size_t>(n));

    LogonTaskSwitch logon(createSystemLogonBackend());
    EXPECT_FALSE(logon.queryLogonTask());
    struct NoView final : LogonTaskView {
        std::vector<std::string> events;
        void setChecked(bool on) override { events.push_back(on ? "on" : "off"); }
        void showMessage(std::string_view text) override { events.emplace_back(text); }
    } view;
    logon.applyLogonTask(true, view);
    EXPECT_TRUE(view.events.empty());
    EXPECT_TRUE(logon.queryLogonTask());
    EXPECT_EQ(readFile(entryPath()), desktopEntryText(self));
    logon.applyLogonTask(false, view);
    EXPECT_TRUE(view.events.empty());
    EXPECT_FALSE(logon.queryLogonTask());
}

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

bool toolAvailable(const char* name) {
    return runConsoleCommand("command -v " + std::string(name) + " >/dev/null && echo yes") ==
           "yes\n";
}

TEST_F(AutostartFolderFixture, DesktopToolsStartTheEntryWithItsArguments) {
    if (!toolAvailable("gio") || !toolAvailable("desktop-file-validate")) {
        GTEST_SKIP() << "gio or desktop-file-validate is not installed (scripts/setup.sh)";
    }
    // A program whose folder has every character that needs care on the Exec line.
    const fs::path folder = m_root / "my tools \"q\" it's $HOME `id` back\\slash";
    fs::create_directories(folder);
    const fs::path program = folder / "vardex";
    const fs::path argsFile = m_root / "args.txt";
    writeFile(program, "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > " +
                           shellQuoted(argsFile.string()) + "\n");
    fs::permissions(program, fs::perms::owner_all);

    XdgAutostartBackend backend = backendFor(program.string());
    ASSERT_TRUE(backend.registerAtLogon());

    EXPECT_EQ(runConsoleCommand("desktop-file-validate " + shellQuoted(entryPath().string()) +
                                " 2>&1; echo rc=$?"),
              "rc=0\n");

    runConsoleCommand("gio launch " + shellQuoted(entryPath().string()) + " 2>&1");
    std::string args;
    testing::waitFor(
        [&] {
            args = readFile(argsFile);
            return args.find("-autorun\n") != std::string::npos;
        },
        std::chrono::seconds(10));
    EXPECT_EQ(args, program.string() + "\n-autorun\n");
}

TEST_F(AutostartFolderFixture, EntryForAPathWithPercentSignsPassesTheValidator) {
    if (!toolAvailable("desktop-file-validate")) {
        GTEST_SKIP() << "desktop-file-validate is not installed (scripts/setup.sh)";
    }
    // A lone "%" would be read as a field code; the validator rejects unknown ones.
    for (const char* path : {"/opt/100%/vardex", "/opt/50% off \"x\"/%u"}) {
        XdgAutostartBackend backend = backendFor(path);
        ASSERT_TRUE(backend.registerAtLogon()) << path;
        EXPECT_EQ(runConsoleCommand("desktop-file-validate " + shellQuoted(entryPath().string()) +
                                    " 2>&1; echo rc=$?"),
                  "rc=0\n")
            << path;
    }
}

}  // namespace
}  // namespace vardex
