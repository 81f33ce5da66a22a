/*
 * Exercises ConfigFile, which loads and saves the rules and the check interval as a text file, and
 * the choice of its path beside the executable or in the user's config folder. Each fixture test
 * gets its own temporary folder holding a vardex.config path. filesInDir lists that folder sorted,
 * so tests can assert exactly which files a load or save leaves, such as a .bak copy of content
 * the load could not fully read. Tests that could hang, fill the disk or must act as another user
 * run in a forked child through runBounded or a direct fork. Stderr captures check the exact
 * messages.
 */
#include "core/config_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/environment.h"
#include "support/files.h"
#include "support/stderr_capture.h"
#include "support/temp_folder.h"

namespace vardex {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::ScopedEnvironment;
using testing::writeFile;

// Builds one enabled task whose single condition and single Start action both use the given name,
// the action in a Windows-style folder.
Task taskNamed(const std::string& name) {
    Task task;
    task.enabled = true;
    task.conditions = {Condition{ConditionJoin::Or, name, ProcessPresence::Exists, ""}};
    task.actions = {Action{name, "C:\\Tools\\", ActionKind::Start, ""}};
    return task;
}

// Tasks are named task0.exe, task1.exe and so on, so tables of different sizes save to different
// texts, which lets the tests tell saves apart.
TaskTable tableWith(int tasks) {
    TaskTable table;
    for (int i = 0; i < tasks; ++i) {
        table.append(taskNamed("task" + std::to_string(i) + ".exe"));
    }
    return table;
}

class ConfigFileTest : public ::testing::Test {
protected:
    // Sorted because directory_iterator yields entries in no set order.
    std::vector<std::string> filesInDir() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Members initialise in declaration order: dir refers into folder and path is built from dir,
    // so this order must stay.
    const testing::TempFolder folder{"vardex-config"};
    const fs::path& dir = folder.path();
    const std::string path = (dir / "vardex.config").string();
};

// With no file present, the load writes sampleConfig to disk, loads it and reports the interval
// once through the callback.
TEST_F(ConfigFileTest, FirstRunWritesTheSampleAndLoadsIt) {
    ConfigFile file(path);
    TaskTable table;
    std::int32_t interval = 0;
    std::vector<std::int32_t> reported;
    file.loadConfig(table, interval, [&](std::int32_t v) { reported.push_back(v); });
    EXPECT_EQ(readFile(path), sampleConfig());
    EXPECT_EQ(table.count(), 3);
    // at counts from 1 here, so at(3) is the last of the three sample tasks.
    EXPECT_EQ(table.at(3).actions.size(), 10u);
    EXPECT_EQ(interval, 5000);
    EXPECT_EQ(reported, std::vector<std::int32_t>{5000});
    // The first save replaces the sample's layout by the compact one, with the same content.
    ASSERT_TRUE(file.saveConfig(table, interval));
    EXPECT_EQ(readFile(path), writeConfigText(table, interval));
    // The save leaves neither a temporary file nor a backup.
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"vardex.config"});
}

TEST_F(ConfigFileTest, TheFirstSaveKeepsAFileOnlyWhenItHeldSomethingUnread) {
    // A file that exists is never replaced by the sample; the first save keeps a copy of it only
    // when it held something that the load could not read.
    struct Case {
        const char* what;
        std::string content;
        bool kept;
    };
    const Case cases[] = {
        {"empty", "", false},
        {"blanks", " \r\n\t\n", false},
        {"zero bytes", std::string("\0\0\0", 3), false},
        {"an object", "{\"config\":[]}", false},
        {"not an object", "[1,2]", true},
        {"text behind a zero byte", std::string("\0\0", 2) + "{\"period\":\"300\"}", true},
        // Whatever the load passed over or re-decoded, the file is kept as it was.
        {"the tasks as an object", "{\"config\":{\"enable\":\"true\"}}", true},
        {"a condition list as a text", "{\"config\":[{\"condition\":\"a.exe\"}]}", true},
        {"a number for a text", "{\"config\":[{\"action\":[{\"targetAction\":2}]}]}", true},
        {"an unknown member", "{\"config\":[],\"theme\":\"dark\"}", true},
        {"GBK", "{\"config\":[{\"condition\":[{\"conditionProcessName\":\"\xD3\xCE.exe\"}]}]}",
         true},
    };
    // Any .bak from the previous case is removed first, so kept is judged for each case alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path + ".bak");
        writeFile(path, c.content);
        ConfigFile file(path);
        TaskTable table = tableWith(2);
        std::int32_t interval = 0;
        file.loadConfig(table, interval);
        // Every case ends with the default interval of 5000, even when the file names another
        // period.
        EXPECT_EQ(interval, 5000);
        // The load never rewrites an existing file, even one it could not read.
        EXPECT_EQ(readFile(path), c.content);
        // The saved table and interval differ from every case's content, so the file's new text
        // comes from the save alone.
        ASSERT_TRUE(file.saveConfig(tableWith(1), 700));
        EXPECT_EQ(readFile(path), writeConfigText(tableWith(1), 700));
        if (c.kept) {
            EXPECT_EQ(filesInDir(),
                      (std::vector<std::string>{"vardex.config", "vardex.config.bak"}));
            EXPECT_EQ(readFile(path + ".bak"), c.content);
        } else {
            EXPECT_EQ(filesInDir(), std::vector<std::string>{"vardex.config"});
        }
    }
}

TEST_F(ConfigFileTest, AUtf8FileWithAStrayByteIsSavedBackAsUtf8) {
    // One byte that is no UTF-8 once made the whole file read as GBK: 游戏.exe came back as
    // 娓告垙.exe, with no copy of the file kept.
    const std::string game = "\xE6\xB8\xB8\xE6\x88\x8F.exe";
    // The second name holds a 0xFF byte, which is never valid UTF-8.
    writeFile(path,
              "{\"config\":[{\"enable\":\"true\",\"condition\":[{\"conditionProcessName\":\"" +
                  game + "\"},{\"conditionProcessName\":\"x\xFF.exe\"}]}]}");
    ConfigFile file(path);
    TaskTable table;
    std::int32_t interval = 0;
    file.loadConfig(table, interval);
    ASSERT_EQ(table.count(), 1);
    // The first condition's valid UTF-8 name comes back byte for byte.
    EXPECT_EQ(table.at(1).conditions.at(0).processName, game);
    ASSERT_TRUE(file.saveConfig(table, interval));
    EXPECT_NE(readFile(path).find(game), std::string::npos);
    // No .bak is kept, so a single stray byte does not count as unread content.
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"vardex.config"}) << "nothing was lost";
    TaskTable again;
    ConfigFile(path).loadConfig(again, interval);
    EXPECT_EQ(again.tasks(), table.tasks());
}

// The path runs through a plain file, so creating it fails with "Not a directory".
TEST_F(ConfigFileTest, AFileThatCannotBeCreatedLeavesEverythingAsItWasAndSaysWhy) {
    writeFile(dir / "plain-file", "x");
    const std::string unusable = (dir / "plain-file" / "vardex.config").string();
    ConfigFile file(unusable);
    TaskTable table = tableWith(2);
    std::int32_t interval = 0;
    bool reported = false;
    // Declared before the load, so both the load's message and the save's message land in it.
    const testing::StderrCapture stderrText;
    file.loadConfig(table, interval, [&](std::int32_t) { reported = true; });
    // The failed load leaves the table, the interval and the callback untouched.
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(interval, 0);
    EXPECT_FALSE(reported);
    EXPECT_FALSE(file.saveConfig(table, 5000));
    EXPECT_EQ(stderrText.text(), "vardex: cannot create the rules file " + unusable +
                                     ": Not a directory\n"
                                     "vardex: cannot save the rules to " +
                                     unusable + ": Not a directory\n");
}

TEST_F(ConfigFileTest, AnUnreadableFileIsKeptBeforeTheFirstSaveOnly) {
    const std::string broken = "{\"period\": \"3000\", \"config\": [ oops";
    writeFile(path, broken);
    writeFile(path + ".bak", "an older backup");
    ConfigFile file(path);
    TaskTable table;
    std::int32_t interval = 0;
    file.loadConfig(table, interval);
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(interval, 5000);
    EXPECT_EQ(readFile(path), broken);  // untouched until a save

    // The older .bak is kept, and the unread content goes to .bak.1 instead.
    ASSERT_TRUE(file.saveConfig(tableWith(1), interval));
    EXPECT_EQ(readFile(path + ".bak"), "an older backup");
    EXPECT_EQ(readFile(path + ".bak.1"), broken);
    EXPECT_EQ(readFile(path), writeConfigText(tableWith(1), interval));
    // The second save makes no further copy: the unread file is copied once, before the first save
    // only.
    ASSERT_TRUE(file.saveConfig(tableWith(2), interval));
    EXPECT_EQ(filesInDir(), (std::vector<std::string>{"vardex.config", "vardex.config.bak",
                                                      "vardex.config.bak.1"}));
}

// The copy takes the original's 0600 mode.
TEST_F(ConfigFileTest, TheCopyOfAPrivateFileIsPrivate) {
    writeFile(path, "[\"not the rules\"]");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ConfigFile file(path);
    TaskTable table;
    std::int32_t interval = 0;
    file.loadConfig(table, interval);
    ASSERT_TRUE(file.saveConfig(tableWith(1), interval));
    struct stat info {};
    ASSERT_EQ(::stat((path + ".bak").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(readFile(path + ".bak"), "[\"not the rules\"]");
}

// Runs `body` in a child process that may take 5 seconds and write 64 MB at most, so that a load
// that would wait for ever or a copy that would never end fails the test instead of holding it
// up or filling the disk. The child's own test failures count.
::testing::AssertionResult runBounded(const std::function<void()>& body) {
    // The child ignores SIGXFSZ, so passing the size limit makes a write fail instead of killing
    // the process. alarm(5) ends a child that hangs with a signal, which the parent reports.
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // 64u << 20 is 64 MiB, used as both the soft and the hard limit.
        const struct rlimit limit = {64u << 20, 64u << 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::alarm(5);
        // _exit skips the child's destructors and end-of-run reporting; HasFailure reads the
        // child's own failure state, which the exit code carries back to the parent.
        body();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A signal, for example from the alarm, means the body hung or was killed.
    if (WIFSIGNALED(status)) {
        return ::testing::AssertionFailure() << "ended by signal " << WTERMSIG(status);
    }
    if (WEXITSTATUS(status) != 0) {
        return ::testing::AssertionFailure() << "failed in the child";
    }
    return ::testing::AssertionSuccess();
}

TEST_F(ConfigFileTest, WhatIsNoRegularFileIsNeitherWaitedForNorCopiedNorReplaced) {
    // A pipe would hold the start up until some writer came; a link to /dev/zero would make a
    // backup without end.
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string reason;
    };
    // A folder fails with the system's own error text; pipes and links to devices or pipes are
    // refused by type.
    const Case cases[] = {
        {"a pipe", [&] { ::mkfifo(path.c_str(), 0600); }, "not a regular file"},
        {"a link to a device", [&] { fs::create_symlink("/dev/zero", path); },
         "not a regular file"},
        {"a link to a pipe",
         [&] {
             ::mkfifo((dir / "pipe").c_str(), 0600);
             fs::create_symlink(dir / "pipe", path);
         },
         "not a regular file"},
        {"a folder", [&] { fs::create_directory(path); }, "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, so nothing from the previous case remains.
        fs::remove_all(dir);
        fs::create_directory(dir);
        c.make();
        // symlink_status describes the link itself, so the later check shows whether the link,
        // pipe or folder was replaced.
        const auto before = fs::symlink_status(path).type();
        const auto loadAndSaveTwice = [&] {
            const testing::StderrCapture stderrText;
            ConfigFile file(path);
            TaskTable table;
            std::int32_t interval = 0;
            file.loadConfig(table, interval);
            EXPECT_TRUE(table.empty());
            EXPECT_EQ(interval, 5000);
            EXPECT_FALSE(file.saveConfig(tableWith(1), interval));
            EXPECT_FALSE(file.saveConfig(tableWith(2), interval));
            // Two saves yet one save message: a repeated failure is reported only once.
            EXPECT_EQ(stderrText.text(), "vardex: cannot read the rules file " + path + ": " +
                                             c.reason + "\nvardex: cannot save the rules to " +
                                             path + ": " + c.reason + "\n");
        };
        // Runs in a child because opening a pipe could block for ever.
        EXPECT_TRUE(runBounded(loadAndSaveTwice));
        EXPECT_EQ(fs::symlink_status(path).type(), before);
        EXPECT_FALSE(fs::exists(path + ".bak"));
    }
}

TEST_F(ConfigFileTest, AFileTooLargeToReadIsNeitherCopiedNorReplaced) {
    {
        std::ofstream out(path, std::ios::binary);
        out << "{\"period\":\"5000\"}";
    }
    // Grows the file to 17 MiB with zero bytes, so the load refuses it as too large.
    fs::resize_file(path, std::size_t{17} << 20);
    const auto loadAndSaveTwice = [&] {
        const testing::StderrCapture stderrText;
        ConfigFile file(path);
        TaskTable table;
        std::int32_t interval = 0;
        file.loadConfig(table, interval);
        EXPECT_FALSE(file.saveConfig(tableWith(1), interval));
        EXPECT_FALSE(file.saveConfig(tableWith(2), interval));
        // The file is regular but unread, so a save must first copy it; the copy fails and is
        // reported once, and nothing is written.
        EXPECT_EQ(stderrText.text(), "vardex: cannot read the rules file " + path +
                                         ": File too large\n"
                                         "vardex: cannot keep a copy of the unread rules file " +
                                         path + " before saving over it: File too large\n");
    };
    EXPECT_TRUE(runBounded(loadAndSaveTwice));
    EXPECT_EQ(fs::file_size(path), std::size_t{17} << 20);
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"vardex.config"});
}

TEST_F(ConfigFileTest, AFileThatCannotBeReadIsNeverSavedOverAndThatIsSaidOnce) {
    // A file of another user that this one may not read (the rules of a copy once run as root):
    // without a copy of it a save would lose it, so none happens; the program says so once, not
    // at every change, and its rules keep working from memory.
    writeFile(path, "{\"period\":\"3000\"}");
    // Root reads a file of mode 0, so as root the file gets 0600 and the child switches to another
    // user.
    const bool asRoot = ::geteuid() == 0;
    ASSERT_EQ(::chmod(path.c_str(), asRoot ? 0600 : 0), 0);
    constexpr uid_t kUser = 65534;
    if (asRoot) {
        // Root reads everything: the program runs as another user, in a folder of that user.
        ASSERT_EQ(::chown(dir.c_str(), kUser, kUser), 0);
    }
    const auto loadAndSaveThrice = [&] {
        // setgid must come before setuid, since after setuid the process may no longer change its
        // group.
        if (asRoot && (::setgid(kUser) != 0 || ::setuid(kUser) != 0)) {
            ADD_FAILURE() << "cannot become user " << kUser;
            return;
        }
        const testing::StderrCapture stderrText;
        ConfigFile file(path);
        TaskTable table;
        std::int32_t interval = 0;
        file.loadConfig(table, interval);
        const TaskTable edited = tableWith(1);
        // Three failed saves yet one copy message, as the expected stderr shows.
        for (int save = 0; save < 3; ++save) {
            EXPECT_FALSE(file.saveConfig(edited, interval));
        }
        EXPECT_EQ(stderrText.text(), "vardex: cannot read the rules file " + path +
                                         ": Permission denied\n"
                                         "vardex: cannot keep a copy of the unread rules file " +
                                         path + " before saving over it: Permission denied\n");
    };
    EXPECT_TRUE(runBounded(loadAndSaveThrice));
    // The unreadable file keeps its text, and no copy or temporary file remains.
    EXPECT_EQ(readFile(path), "{\"period\":\"3000\"}");
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"vardex.config"});
}

TEST_F(ConfigFileTest, FilesWithLinuxLineEndsLoad) {
    std::string sample = sampleConfig();
    // Each pass turns the first CRLF into LF until none is left.
    for (std::size_t p; (p = sample.find("\r\n")) != std::string::npos;) {
        sample.replace(p, 2, "\n");
    }
    writeFile(path, sample);
    TaskTable table;
    std::int32_t interval = 0;
    ConfigFile(path).loadConfig(table, interval);
    EXPECT_EQ(table.count(), 3);
}

TEST_F(ConfigFileTest, AFailedWriteLeavesTheOldFileWhole) {
    ConfigFile file(path);
    ASSERT_TRUE(file.saveConfig(tableWith(1), 5000));
    const std::string before = readFile(path);
    // A file size limit makes the write fail part way, as a full disk would.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const testing::StderrCapture stderrText;
    // The limit and handler are restored right after this save, before any assertion could return
    // early; 500 tasks make a text well over 4096 bytes.
    const bool written = file.saveConfig(tableWith(500), 5000);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_FALSE(written);
    EXPECT_EQ(stderrText.text(), "vardex: cannot save the rules to " + path + ": File too large\n");
    // The old text stays whole and the partial temporary file is gone.
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"vardex.config"});
}

TEST_F(ConfigFileTest, SavingKeepsALinkAndThePermissions) {
    fs::create_directory(dir / "real");
    const fs::path target = dir / "real" / "settings.config";
    writeFile(target, "{}");
    ::chmod(target.c_str(), 0600);
    fs::create_symlink(target, path);
    // The save writes through the link to its target, leaves the link in place and keeps the
    // target's 0600 mode.
    ASSERT_TRUE(ConfigFile(path).saveConfig(tableWith(1), 5000));
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(readFile(target), writeConfigText(tableWith(1), 5000));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(ConfigFileTest, ALinkToAnotherUsersFileIsNeitherWrittenThroughNorCopied) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "files of another user need root";
    }
    // Run as root, a link that a user plants in place of the rules file must not make the tool
    // overwrite someone else's private file, or copy it. A link of the user's own to a file of
    // the user's own (a repository of settings) is followed, and the file stays the user's.
    constexpr uid_t kUser = 65534;
    struct Case {
        const char* what;
        uid_t linkOwner;
        uid_t targetOwner;
        bool followed;
    };
    const Case cases[] = {
        {"root's link to a user's file", 0, kUser, false},
        {"a user's link to root's file", kUser, 0, false},
        {"a user's link to the user's file", kUser, kUser, true},
    };
    const fs::path target = dir / "elsewhere" / "private";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case rebuilds the target and the link; lchown sets the owner of the link itself
        // rather than of its target.
        fs::remove_all(dir / "elsewhere");
        fs::remove(path);
        fs::create_directory(dir / "elsewhere");
        writeFile(target, "secret");
        ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
        ASSERT_EQ(::chown(target.c_str(), c.targetOwner, c.targetOwner), 0);
        fs::create_symlink(target, path);
        ASSERT_EQ(::lchown(path.c_str(), c.linkOwner, c.linkOwner), 0);

        const testing::StderrCapture stderrText;
        ConfigFile file(path);
        TaskTable table;
        std::int32_t interval = 0;
        file.loadConfig(table, interval);
        // Both saves give the same result, so a refused link stays refused.
        EXPECT_EQ(file.saveConfig(tableWith(1), 5000), c.followed);
        EXPECT_EQ(file.saveConfig(tableWith(1), 5000), c.followed);
        EXPECT_TRUE(fs::is_symlink(path));
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, c.targetOwner);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        if (c.followed) {
            EXPECT_EQ(readFile(target), writeConfigText(tableWith(1), 5000));
            EXPECT_EQ(readFile(path + ".bak"), "secret");  // it held no rules
        } else {
            EXPECT_EQ(readFile(target), "secret");
            EXPECT_FALSE(fs::exists(path + ".bak"));
            // One refusal line for two saves.
            EXPECT_EQ(stderrText.text(), "vardex: cannot save the rules to " + path +
                                             ": a link to a file of another user\n");
        }
    }
}

TEST_F(ConfigFileTest, LoadRemovesTemporaryFilesOfEndedWritersOnly) {
    // The child has exited and been reaped, so its pid belongs to an ended writer, while the
    // test's own pid is a live one.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string stale = ".vardex.config.tmp." + std::to_string(child) + ".0";
    const std::string live = ".vardex.config.tmp." + std::to_string(::getpid()) + ".7";
    // This name belongs to another file, so it stays even though its pid has ended.
    const std::string unrelated = ".other.config.tmp." + std::to_string(child) + ".0";
    for (const std::string& name : {stale, live, unrelated}) {
        writeFile(dir / name, "partial");
    }
    writeFile(path, "{}");
    TaskTable table;
    std::int32_t interval = 0;
    ConfigFile(path).loadConfig(table, interval);
    std::vector<std::string> expected = {live, unrelated, "vardex.config"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesInDir(), expected);
}

TEST_F(ConfigFileTest, TrickyTextsSurviveSaveAndLoadThroughTheFile) {
    TaskTable table;
    Task task;
    task.enabled = true;
    // Backslashes, quotes, non-ASCII bytes, a tab and a control byte must all come back unchanged
    // after a save and a load.
    task.conditions = {
        Condition{ConditionJoin::And, "we\\ird \"name\".exe", ProcessPresence::NotExists, ""},
        Condition{ConditionJoin::Or, "\xE6\xB8\xB8\xE6\x88\x8F.exe", ProcessPresence::Exists, ""}};
    task.actions = {Action{"x.exe", "\\\\nas\\share\\", ActionKind::Start, ""},
                    Action{"y.exe", "C:\\End\\Folder\\", ActionKind::End, ""},
                    Action{"tab\t.exe", "/home/u/\x01odd\\\\", ActionKind::LowPrivilegeStart, ""}};
    table.append(task);
    ASSERT_TRUE(ConfigFile(path).saveConfig(table, 2500));
    TaskTable loaded;
    std::int32_t interval = 0;
    ConfigFile(path).loadConfig(loaded, interval);
    EXPECT_EQ(interval, 2500);
    EXPECT_EQ(loaded.tasks(), table.tasks());
}

// startupLoad must report the period after clearing the table but before filling it, and refresh
// only once the three sample tasks are in.
TEST_F(ConfigFileTest, StartupLoadSetsThePeriodThenFillsTheTableThenRefreshes) {
    writeFile(path, sampleConfig());
    ConfigFile file(path);
    TaskTable table = tableWith(5);
    std::int32_t interval = 0;
    std::vector<std::string> events;
    startupLoad(
        file, table, interval,
        [&](std::int32_t period) {
            events.push_back("period " + std::to_string(period) + " with " +
                             std::to_string(table.count()) + " tasks");
        },
        [&] { events.push_back("refresh with " + std::to_string(table.count()) + " tasks"); });
    EXPECT_EQ(events,
              (std::vector<std::string>{"period 5000 with 0 tasks", "refresh with 3 tasks"}));
}

TEST(ConfigPathTest, BesideTheExecutable) {
    // Only the file name's last dot starts an extension. Dots in folder names and a hidden file's
    // leading dot do not, a trailing dot is dropped, surrounding blanks are trimmed and empty
    // input gives empty output.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Tools\\Monitor.exe", "C:\\Tools\\Monitor.config"},
        {"/opt/tool.old.exe", "/opt/tool.old.config"},
        {"/home/u/.local/bin/vardex", "/home/u/.local/bin/vardex.config"},
        {"/opt/my.app/vardex", "/opt/my.app/vardex.config"},
        {"/opt/bin/.hidden", "/opt/bin/.hidden.config"},
        {"vardex", "vardex.config"},
        {"  /usr/bin/vardex  ", "/usr/bin/vardex.config"},
        {"/x/name.", "/x/name.config"},
        {"", ""},
    };
    for (const auto& [exe, config] : cases) {
        EXPECT_EQ(configPathBeside(exe), config) << exe;
    }
}

TEST(ConfigPathTest, FallsBackToTheUserFolderWhenTheExecutablesFolderIsClosed) {
    struct Case {
        const char* beside;
        bool usable;
        const char* userFolder;
        const char* expected;
    };
    // A usable beside path wins. Otherwise the file goes to userFolder/vardex; with no user folder
    // the beside path stays even though unusable, and with neither only the bare name remains.
    const Case cases[] = {
        {"/opt/v/vardex.config", true, "/home/u/.config", "/opt/v/vardex.config"},
        {"/usr/bin/vardex.config", false, "/home/u/.config",
         "/home/u/.config/vardex/vardex.config"},
        {"/usr/bin/vardex.config", false, "", "/usr/bin/vardex.config"},
        {"", false, "/xdg", "/xdg/vardex/vardex.config"},
        {"", false, "", "vardex.config"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseConfigPath(c.beside, c.usable, c.userFolder), c.expected) << c.beside;
    }
}

TEST(ConfigPathTest, SystemProgramFolders) {
    // Folders match by whole name, so /usrx/bin/ is not a system folder, while /usr counts without
    // a trailing slash.
    const std::pair<const char*, bool> cases[] = {
        {"/usr/bin/", true},
        {"/usr/local/bin/", true},
        {"/bin/", true},
        {"/sbin/", true},
        {"/usr", true},
        {"/opt/vardex/", false},
        {"/home/u/vardex/", false},
        {"/usrx/bin/", false},
        {"", false},
    };
    for (const auto& [folder, expected] : cases) {
        EXPECT_EQ(isSystemProgramFolder(folder), expected) << folder;
    }
}

TEST_F(ConfigFileTest, InstalledProgramUsesTheUserFolderEvenWhenItCouldWriteBesideItself) {
    // A program in a system folder always gets the user-folder path, without any check of whether
    // its own folder is writable.
    const ScopedEnvironment xdg("XDG_CONFIG_HOME", (dir / "xdg").c_str());
    // /usr/local/bin is writable when the tests run as root; it must not matter.
    EXPECT_EQ(ConfigFile::forExecutable("/usr/local/bin/vardex").path(),
              (dir / "xdg" / "vardex" / "vardex.config").string());
}

// Rules kept beside the program in a folder that has since become read-only (or that another
// user owns): every save there would fail, so they move to the user's folder on the first load
// and the file beside the program stays as it was.
TEST_F(ConfigFileTest, RulesBesideAProgramInAClosedFolderMoveToTheUserFolder) {
    const fs::path programDir = dir / "program";
    const fs::path xdg = dir / "xdg";
    fs::create_directories(programDir);
    fs::create_directories(xdg);
    TaskTable rules = tableWith(2);
    const std::string kept = writeConfigText(rules, 3000);
    writeFile(programDir / "vardex.config", kept);
    // The program folder becomes read-only, dir stays traversable for the switched user, and xdg
    // is writable by that user.
    ASSERT_EQ(::chmod(programDir.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(xdg.c_str(), 0777), 0);

    // Root may write anywhere; the choice is made as an ordinary user.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit codes 10 to 13 name the step that failed, as the final check's message spells out.
        if (::getuid() == 0 && ::setuid(65534) != 0) {
            ::_exit(10);
        }
        ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
        ConfigFile file = ConfigFile::forExecutable((programDir / "vardex").string());
        if (file.path() != (xdg / "vardex" / "vardex.config").string()) {
            ::_exit(11);
        }
        TaskTable table;
        std::int32_t interval = 0;
        file.loadConfig(table, interval);
        if (interval != 3000 || table.count() != 2) {
            ::_exit(12);
        }
        // Disabling every task makes the saved text differ from kept.
        table.disableAll();
        ::_exit(file.saveConfig(table, interval) ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(programDir.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 setuid, 11 path, 12 load, 13 save";
    // The file beside the program is left exactly as it was.
    EXPECT_EQ(readFile(programDir / "vardex.config"), kept);
    rules.disableAll();
    EXPECT_EQ(readFile(xdg / "vardex" / "vardex.config"), writeConfigText(rules, 3000));
}

TEST_F(ConfigFileTest, ForExecutableUsesTheUserFolderAndCreatesIt) {
    // An existing, writable folder takes the file beside the program, which is the fixture's path.
    EXPECT_EQ(ConfigFile::forExecutable((dir / "vardex").string()).path(), path);

    const fs::path xdg = dir / "xdg";
    // A folder that does not exist cannot take the file.
    ConfigFile file = [&] {
        const ScopedEnvironment environment("XDG_CONFIG_HOME", xdg.c_str());
        // The environment is restored before the file is used, so the path must already be fixed
        // at construction.
        return ConfigFile::forExecutable((dir / "missing" / "vardex").string());
    }();
    EXPECT_EQ(file.path(), (xdg / "vardex" / "vardex.config").string());
    TaskTable table;
    std::int32_t interval = 0;
    // The load creates the vardex folder under xdg and writes the sample there.
    file.loadConfig(table, interval);
    EXPECT_EQ(table.count(), 3);
    EXPECT_EQ(readFile(file.path()), sampleConfig());
}

}  // namespace
}  // namespace vardex
