// The Linux process layer against real processes: copies of a tiny sleeper program under unique
// names, started and ended by the tests.
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "monitor/process_actions.h"
#include "monitor/process_lookup.h"
#include "platform/process.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/process_state.h"
#include "support/stderr_capture.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace fs = std::filesystem;

namespace vardex {
namespace {

using namespace std::chrono_literals;

using testing::readFile;
using testing::waitFor;

bool processAlive(pid_t pid) {
    const char state = testing::processState(pid);
    return state != '\0' && state != 'Z' && state != 'X';
}

std::string uidOf(pid_t pid) {
    const std::string status = readFile("/proc/" + std::to_string(pid) + "/status");
    const std::size_t line = status.find("\nUid:\t");
    return line == std::string::npos
               ? std::string()
               : status.substr(line + 6, status.find('\t', line + 6) - line - 6);
}

class LinuxProcessPlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The programs started with another user's rights must still reach their copies.
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
        unique = std::to_string(::getpid());
        ::unsetenv("VARDEX_SLEEPER_EXIT");
        ::unsetenv("VARDEX_SLEEPER_COMM");
    }

    void TearDown() override {
        for (pid_t pid : children) {
            ::kill(-pid, SIGKILL);  // a script's own children too
            ::waitpid(pid, nullptr, 0);
        }
        for (pid_t pid : detached) {
            ::kill(pid, SIGKILL);
        }
    }

    // A copy of the sleeper under `name` in the test's folder.
    std::string copy(const std::string& name) {
        const fs::path target = dir / name;
        fs::copy_file(VARDEX_TEST_SLEEPER, target, fs::copy_options::overwrite_existing);
        return target.string();
    }

    // Starts a program as our own child, with argv[0] and the kernel's short name as given (for a
    // script, the kernel makes its interpreter argv[0]), in a process group of its own, and waits
    // until it runs the program. `environment` is added to ours; `workDir` is its working folder.
    pid_t spawn(const std::string& path, const std::string& argv0 = {},
                const std::string& comm = {},
                const std::vector<std::pair<std::string, std::string>>& environment = {},
                const std::string& workDir = {}) {
        const std::string arg0 = argv0.empty() ? path : argv0;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            if (!comm.empty()) {
                ::setenv("VARDEX_SLEEPER_COMM", comm.c_str(), 1);
            }
            for (const auto& [name, value] : environment) {
                ::setenv(name.c_str(), value.c_str(), 1);
            }
            if (!workDir.empty() && ::chdir(workDir.c_str()) != 0) {
                ::_exit(126);
            }
            char* const argv[] = {const_cast<char*>(arg0.c_str()), nullptr};
            ::execv(path.c_str(), argv);
            ::_exit(127);
        }
        children.push_back(pid);
        const std::string expectedComm =
            comm.empty() ? fs::path(path).filename().string().substr(0, 15) : comm;
        EXPECT_TRUE(waitFor([&] {
            const std::string c = readFile("/proc/" + std::to_string(pid) + "/comm");
            return c == expectedComm + "\n";
        })) << "child did not come up as "
            << expectedComm;
        return pid;
    }

    // A shell script in the test's folder that waits; `interpreter` is its "#!" line.
    std::string script(const std::string& name, const std::string& interpreter = "/bin/sh") {
        const fs::path path = dir / name;
        testing::writeFile(path, "#!" + interpreter + "\nsleep 300\n");
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    }

    bool snapshotHas(const std::string& name, std::int32_t pid) const {
        for (const SnapshotEntry& e : lookup.lastSnapshot()) {
            if (e.exeName == name && e.processId == pid) {
                return true;
            }
        }
        return false;
    }

    const testing::TempFolder folder{"vardex-proc"};
    const fs::path& dir = folder.path();
    std::string unique;
    std::vector<pid_t> children;
    std::vector<pid_t> detached;
    std::unique_ptr<ProcessPlatform> platform = createSystemProcessPlatform();
    ProcessLookup lookup{*platform};
    ProcessActions actions{lookup, *platform};
};

TEST_F(LinuxProcessPlatformTest, SnapshotSeesProcessesComeAndGo) {
    const std::string name = "vdxsnap" + unique;
    lookup.takeSnapshot();
    const pid_t pid = spawn(copy(name));
    EXPECT_TRUE(lookup.takeSnapshot());
    EXPECT_TRUE(snapshotHas(name, pid));

    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    children.clear();
    EXPECT_TRUE(lookup.takeSnapshot());
    EXPECT_FALSE(snapshotHas(name, pid));
}

TEST_F(LinuxProcessPlatformTest, NamesComeOutWhole) {
    struct Case {
        std::string fileName;
        std::string argv0;
        std::string comm;
        std::string expected;
    };
    const std::string longName = "vardex_a_rather_long_process_name_" + unique;
    const std::string cjkShort = "进程" + unique.substr(0, 4);
    // 1 + 6 * 3 bytes: the kernel's 15 bytes end inside the fifth character.
    const std::string cjkLong = "a测试进程名字" + unique;
    const std::string wine = "SuperLongGameTitle" + unique + ".exe";
    const std::string wineShort = "gm" + unique + ".exe";
    const std::string renamed = "vardex_argv0_is_not_the_name_" + unique;
    const Case cases[] = {
        {longName, "", "", longName},
        {cjkShort, "", "", cjkShort},
        {cjkLong, "", "", cjkLong},
        // Under Wine argv[0] is the Windows path of the game and the kernel name its first bytes.
        {"wine-preloader-" + unique, "C:\\Games\\" + wine, wine.substr(0, 15), wine},
        {"wine64-preloader-" + unique, "Z:\\games\\" + wineShort, wineShort, wineShort},
        // A program that rewrote its argv[0]: the executable's own name is used.
        {renamed, "worker: idle", "", renamed},
    };
    for (const Case& c : cases) {
        const pid_t pid = spawn(copy(c.fileName), c.argv0, c.comm);
        lookup.takeSnapshot();
        EXPECT_TRUE(snapshotHas(c.expected, pid)) << c.expected;
        std::string query = c.expected;
        EXPECT_TRUE(lookup.isProcessRunning(query)) << c.expected;
        EXPECT_EQ(lookup.findProcessId(c.expected), pid) << c.expected;
    }
}

TEST_F(LinuxProcessPlatformTest, ScriptsGoByTheirWholeNameAndTheirPathIsTheScript) {
    // The kernel names a script's process after the script, cut at 15 bytes; its executable is
    // the interpreter, and the script's path is the interpreter's argument.
    struct Case {
        std::string name;
        std::string interpreter;
        bool relative;  // started as ./name from its folder
    };
    const Case cases[] = {
        {"vdx_long_script_name_" + unique + ".sh", "/bin/sh", false},
        {"vdx_relative_script_" + unique + ".sh", "/bin/sh", true},
        {"vdx_option_script_nm_" + unique + ".sh", "/bin/sh -e", false},
        {"vdxsh" + unique, "/bin/sh", false},  // a short name needs no more than the kernel's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = script(c.name, c.interpreter);
        const pid_t pid = c.relative ? spawn("./" + c.name, {}, {}, {}, dir.string()) : spawn(path);
        lookup.takeSnapshot();
        EXPECT_TRUE(snapshotHas(c.name, pid));
        EXPECT_EQ(lookup.findProcessId(c.name), pid);
        EXPECT_EQ(platform->imagePath(pid), path);
    }
}

TEST_F(LinuxProcessPlatformTest, AWindowsProgramUnderWineHasThePathOfItsFileHere) {
    // Under Wine the executable is Wine's loader and argv[0] the program's Windows path; the
    // kernel name is the program's file name.
    const fs::path prefix = dir / "prefix";
    fs::create_directories(prefix / "dosdevices");
    fs::create_directories(prefix / "drive_c" / "Games" / "Big Title");
    fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
    const fs::path home = dir / "home";
    fs::create_directories(home / ".wine" / "dosdevices");
    fs::create_directories(home / "drive_e");
    fs::create_directory_symlink(home / "drive_e", home / ".wine" / "dosdevices" / "e:");
    std::string windowsDir = dir.string();
    std::replace(windowsDir.begin(), windowsDir.end(), '/', '\\');

    struct Case {
        std::string file;  // what exists here, relative to the test's folder
        std::string argv0;
        std::vector<std::pair<std::string, std::string>> environment;
        std::string expected;  // relative to the test's folder; empty: no path
    };
    const std::string z = "gz" + unique + ".exe";
    const std::string c = "gc" + unique + ".exe";
    const std::string e = "ge" + unique + ".exe";
    const std::string d = "gd" + unique + ".exe";
    const Case cases[] = {
        // Z: is the root folder.
        {z, "Z:" + windowsDir + "\\" + z, {}, z},
        // Other drives through the prefix's links; Windows paths ignore letter case.
        {"prefix/drive_c/Games/Big Title/" + c,
         "C:\\GAMES\\big title\\" + c,
         {{"WINEPREFIX", prefix.string()}},
         "prefix/drive_c/Games/Big Title/" + c},
        // Without WINEPREFIX the prefix is ~/.wine.
        {"home/drive_e/" + e,
         "e:/" + e,
         {{"HOME", home.string()}, {"WINEPREFIX", ""}},
         "home/drive_e/" + e},
        // A drive the prefix does not have.
        {d, "D:\\" + d, {{"WINEPREFIX", prefix.string()}}, ""},
    };
    const std::string loader = copy("wine64-preloader");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.argv0);
        testing::writeFile(dir / k.file, "a Windows program");
        const std::string name = fs::path(k.file).filename().string();
        const pid_t pid = spawn(loader, k.argv0, name, k.environment);
        EXPECT_EQ(lookup.findProcessId(name), pid);
        EXPECT_EQ(platform->imagePath(pid), k.expected.empty() ? "" : (dir / k.expected).string());
    }
}

TEST_F(LinuxProcessPlatformTest, FirstOfTwoCopiesIsFoundAndEnded) {
    const std::string path = copy("vdxtwin" + unique);
    const pid_t a = spawn(path);
    const pid_t b = spawn(path);
    const std::int32_t first = lookup.findProcessId("VDXTWIN" + unique);
    std::int32_t enumeratedFirst = 0;
    for (const ProcessInfo& p : platform->enumerateProcesses()) {
        if (p.processId == a || p.processId == b) {
            enumeratedFirst = p.processId;
            break;
        }
    }
    EXPECT_EQ(first, enumeratedFirst);

    EXPECT_TRUE(actions.endProcessByName("vdxtwin" + unique));
    const pid_t other = first == a ? b : a;
    EXPECT_TRUE(waitFor([&] { return !processAlive(first); }));
    EXPECT_TRUE(processAlive(other));
}

TEST_F(LinuxProcessPlatformTest, EndRefusesAProcessThatIsNoLongerTheOneLookedUp) {
    const std::string name = "vdxend" + unique;
    const pid_t pid = spawn(copy(name));
    auto target = lookup.findProcess(name);
    ASSERT_TRUE(target);

    // Same identifier, other start time: a successor that reused the identifier.
    ProcessInfo successor = *target;
    successor.startTime += 1;
    EXPECT_FALSE(platform->terminateProcess(successor));
    EXPECT_TRUE(processAlive(pid));

    // Same process, but it has executed another program since the lookup.
    ProcessInfo otherProgram = *target;
    otherProgram.exeName = "vdxother" + unique;
    EXPECT_FALSE(platform->terminateProcess(otherProgram));
    EXPECT_TRUE(processAlive(pid));

    // The target vanished between lookup and end.
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    children.clear();
    EXPECT_FALSE(platform->terminateProcess(*target));
    EXPECT_FALSE(actions.endProcessByName(name));
}

TEST_F(LinuxProcessPlatformTest, ZombiesNeverCountAsRunning) {
    const std::string name = "vdxzombie" + unique;
    ::setenv("VARDEX_SLEEPER_EXIT", "1", 1);
    const std::string path = copy(name);
    const pid_t pid = ::fork();
    if (pid == 0) {
        char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
        ::execv(path.c_str(), argv);
        ::_exit(127);
    }
    ::unsetenv("VARDEX_SLEEPER_EXIT");
    children.push_back(pid);
    ASSERT_TRUE(waitFor([&] { return testing::processState(pid) == 'Z'; }));
    std::string query = name;
    EXPECT_FALSE(lookup.isProcessRunning(query));
    lookup.takeSnapshot();
    for (const SnapshotEntry& e : lookup.lastSnapshot()) {
        EXPECT_NE(e.processId, pid);
    }
}

TEST_F(LinuxProcessPlatformTest, SnapshotLeavesOutKernelThreads) {
    const auto all = platform->enumerateProcesses();
    lookup.takeSnapshot();
    for (const ProcessInfo& p : all) {
        if (p.kernelThread) {
            EXPECT_FALSE(snapshotHas(p.exeName, p.processId)) << p.exeName;
        }
    }
}

TEST_F(LinuxProcessPlatformTest, StartRunsDetachedInTheProgramsFolder) {
    const std::string name = "vdxstart" + unique;
    const std::string path = copy(name);
    Task task;
    task.enabled = true;
    task.actions = {{name, dir.string(), ActionKind::Start, ""}};
    EXPECT_TRUE(actions.runActions(task));
    EXPECT_EQ(task.actions[0].statusText, "成功：启动进程成功！");

    const std::int32_t pid = lookup.findProcessId(name);
    ASSERT_GT(pid, 0);
    detached.push_back(pid);
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd"), dir);
    EXPECT_EQ(platform->imagePath(pid), path);
    // After ")": state, ppid, process group, session.
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    char state = 0;
    pid_t ppid = 0, group = 0, session = 0;
    fields >> state >> ppid >> group >> session;
    EXPECT_NE(ppid, ::getpid()) << "the program must not be our child";
    // Neither a signal to our process group nor the end of our session reaches it.
    EXPECT_NE(group, ::getpgrp());
    EXPECT_NE(session, ::getsid(0));
}

TEST_F(LinuxProcessPlatformTest, AProgramWhoseNameHasCapitalsStartsAsWrittenAndKeepsItsName) {
    // File names here are case-sensitive: "UXCaps..." and "uxcaps..." are different files.
    const std::string name = "UXCaps" + unique;
    copy(name);
    Task task;
    task.actions = {{name, dir.string(), ActionKind::Start, ""}};
    EXPECT_TRUE(actions.runActions(task));
    EXPECT_EQ(task.actions[0].statusText, "成功：启动进程成功！");
    EXPECT_EQ(task.actions[0].targetName, name);
    std::int32_t pid = 0;
    ASSERT_TRUE(waitFor([&] { return (pid = lookup.findProcessId(name)) > 0; }));
    detached.push_back(pid);

    // Names still compare with letter case aside, and the lookup leaves the caller's alone.
    std::string query = "uxcaps" + unique;
    EXPECT_TRUE(lookup.isProcessRunning(query));
    EXPECT_EQ(query, "uxcaps" + unique);
}

TEST_F(LinuxProcessPlatformTest, RelativeProgramPathIsTakenFromTheToolsFolder) {
    const std::string name = "vdxrel" + unique;
    fs::create_directory(dir / "sub");
    fs::copy_file(VARDEX_TEST_SLEEPER, dir / "sub" / name);
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    const std::int32_t pid = platform->startProcess("sub/" + name, "sub/");
    fs::current_path(before);
    ASSERT_GT(pid, 0);
    detached.push_back(pid);
    EXPECT_EQ(platform->imagePath(pid), (dir / "sub" / name).string());
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd"), dir / "sub");
}

// The rule only shows that the start failed; why it failed goes to standard error, the exec's own
// errno included.
TEST_F(LinuxProcessPlatformTest, StartsThatCannotHappenFailAndSayWhy) {
    const std::string notExecutable = (dir / "plain.txt").string();
    testing::writeFile(notExecutable, "not a program");
    // Passes every check a start can make beforehand; only exec itself can tell it is no program.
    const std::string badFormat = (dir / "bad-format").string();
    testing::writeFile(badFormat, "\x01\x02 neither ELF nor script");
    fs::permissions(badFormat, fs::perms::owner_all);
    const std::string program = copy("vdxnope" + unique);
    struct Case {
        std::string path;
        std::string workDir;
        std::string reason;
    };
    const Case cases[] = {
        {(dir / "missing").string(), dir.string(), "No such file or directory"},
        {badFormat, dir.string(), "Exec format error"},
        {notExecutable, dir.string(), "not an executable file"},
        {dir.string(), "", "not an executable file"},  // a folder
        {program, (dir / "no-such-folder").string(),
         "working folder " + (dir / "no-such-folder").string() + ": No such file or directory"},
    };
    // Run as root, the desktop user is root itself: no rights to drop, the same start.
    const testing::ScopedEnvironment desktopUser("SUDO_UID", std::to_string(::getuid()).c_str());
    for (const Case& c : cases) {
        const testing::StderrCapture stderrText;
        EXPECT_EQ(platform->startProcess(c.path, c.workDir), 0) << c.path;
        EXPECT_FALSE(platform->startProcessUnprivileged(c.path, c.workDir)) << c.path;
        const std::string line = "vardex: cannot start " + c.path + ": " + c.reason + "\n";
        EXPECT_EQ(stderrText.text(), line + line);
    }
    Task task;
    task.actions = {{"missing", dir.string(), ActionKind::Start, ""},
                    {"missing", dir.string(), ActionKind::LowPrivilegeStart, ""}};
    const testing::StderrCapture quiet;
    actions.runActions(task);
    EXPECT_EQ(task.actions[0].statusText, "失败：启动进程失败！");
    EXPECT_EQ(task.actions[1].statusText, "失败：启动进程失败！");
}

TEST_F(LinuxProcessPlatformTest, ManyStartsLeaveNoZombie) {
    ::setenv("VARDEX_SLEEPER_EXIT", "1", 1);
    const std::string path = copy("vdxbrief" + unique);
    for (int i = 0; i < 50; ++i) {
        ASSERT_GT(platform->startProcess(path, dir.string()), 0);
    }
    ::unsetenv("VARDEX_SLEEPER_EXIT");
    // Nothing started may stay behind as a child of ours: neither running nor unreaped.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(LinuxProcessPlatformTest, LowPrivilegeStartDropsRootToTheDesktopUser) {
    if (::geteuid() != 0) {
        // Without root there is nothing to drop: a plain start.
        const std::string name = "vdxlow" + unique;
        ASSERT_TRUE(platform->startProcessUnprivileged(copy(name), dir.string()));
        const std::int32_t pid = lookup.findProcessId(name);
        detached.push_back(pid);
        EXPECT_EQ(uidOf(pid), std::to_string(::getuid()));
        return;
    }
    const std::string name = "vdxlow" + unique;
    const std::string path = copy(name);
    ::setenv("SUDO_UID", "65534", 1);
    const bool started = platform->startProcessUnprivileged(path, dir.string());
    ::unsetenv("SUDO_UID");
    ASSERT_TRUE(started);
    std::int32_t pid = 0;
    ASSERT_TRUE(waitFor([&] { return (pid = lookup.findProcessId(name)) > 0; }));
    detached.push_back(pid);
    EXPECT_EQ(uidOf(pid), "65534");

    // A program only root may run: the drop happens before exec, so exec refuses it.
    const std::string rootOnly = copy("vdxrootonly" + unique);
    fs::permissions(rootOnly, fs::perms::owner_all);
    ::setenv("SUDO_UID", "65534", 1);
    {
        const testing::StderrCapture stderrText;
        EXPECT_FALSE(platform->startProcessUnprivileged(rootOnly, dir.string()));
        EXPECT_EQ(stderrText.text(), "vardex: cannot start " + rootOnly + ": Permission denied\n");
    }
    ::unsetenv("SUDO_UID");

    // As root with no way to tell the desktop user, nothing is started with root's rights.
    if (readFile("/proc/self/loginuid") == "4294967295" && !std::getenv("PKEXEC_UID") &&
        !std::getenv("SUDO_UID")) {
        const testing::StderrCapture stderrText;
        EXPECT_FALSE(platform->startProcessUnprivileged(path, dir.string()));
        EXPECT_EQ(stderrText.text(), "vardex: cannot start " + path +
                                         ": the desktop user whose rights it should have is "
                                         "unknown\n");
    }
}

TEST_F(LinuxProcessPlatformTest, LowPrivilegeStartGivesTheDesktopUserTheirOwnSession) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "starting a program as another user needs root";
    }
    // Root's session as sudo leaves it; the program must see the user's own instead.
    constexpr uid_t kUser = 65534;
    const fs::path runtime = "/run/user/" + std::to_string(kUser);
    std::error_code ignored;
    const bool madeBase = !fs::exists(runtime.parent_path(), ignored);
    const bool madeRuntime = !fs::exists(runtime, ignored);
    if (madeRuntime) {
        fs::create_directories(runtime);
        ASSERT_EQ(::chown(runtime.c_str(), kUser, kUser), 0);
        ::chmod(runtime.c_str(), 0700);
    }
    const int bus = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, (runtime / "bus").c_str(), sizeof address.sun_path - 1);
    const bool madeBus = madeRuntime && ::bind(bus, reinterpret_cast<const sockaddr*>(&address),
                                               sizeof address) == 0;

    const fs::path out = dir / "out";
    fs::create_directory(out);
    ASSERT_EQ(::chown(out.c_str(), kUser, kUser), 0);
    const std::string name = "vdxenv" + unique;
    const fs::path program = dir / name;
    testing::writeFile(program, "#!/bin/sh\nenv > '" + (out / "env").string() + "'\n");
    fs::permissions(program,
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    {
        const testing::ScopedEnvironment sudo("SUDO_UID", std::to_string(kUser).c_str());
        const testing::ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", "/run/user/0");
        const testing::ScopedEnvironment busAddress("DBUS_SESSION_BUS_ADDRESS",
                                                    "unix:path=/run/user/0/bus");
        const testing::ScopedEnvironment config("XDG_CONFIG_HOME", "/root/.config");
        const testing::ScopedEnvironment home("HOME", "/root");
        const testing::ScopedEnvironment kept("VARDEX_KEPT", "yes");
        ASSERT_TRUE(platform->startProcessUnprivileged(program.string(), dir.string()));
    }
    std::string env;
    EXPECT_TRUE(waitFor(
        [&] { return (env = readFile(out / "env")).find("VARDEX_KEPT") != std::string::npos; }));
    if (madeBus) {
        ::unlink((runtime / "bus").c_str());
    }
    ::close(bus);
    if (madeRuntime) {
        fs::remove_all(runtime, ignored);
    }
    if (madeBase) {
        fs::remove(runtime.parent_path(), ignored);
    }
    const auto has = [&env](const std::string& line) {
        return ("\n" + env).find("\n" + line + "\n") != std::string::npos;
    };
    const auto account = ::getpwuid(kUser);
    ASSERT_NE(account, nullptr);
    EXPECT_TRUE(has("HOME=" + std::string(account->pw_dir))) << env;
    EXPECT_TRUE(has("USER=" + std::string(account->pw_name))) << env;
    EXPECT_TRUE(has("VARDEX_KEPT=yes")) << env;
    EXPECT_EQ(("\n" + env).find("\nXDG_CONFIG_HOME="), std::string::npos) << env;
    EXPECT_EQ(env.find("/run/user/0"), std::string::npos) << env;
    EXPECT_EQ(env.find("SUDO_UID"), std::string::npos) << env;
    if (madeRuntime) {
        EXPECT_TRUE(has("XDG_RUNTIME_DIR=" + runtime.string())) << env;
    }
    if (madeBus) {
        EXPECT_TRUE(has("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (runtime / "bus").string())) << env;
    }
}

}  // namespace
}  // namespace vardex
