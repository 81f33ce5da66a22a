/*
 * Tests the Linux file helpers against real files in a temporary folder. They cover where the
 * user's configuration folder lies under XDG_CONFIG_HOME and HOME, and folder creation with
 * owner-only rights. They also cover size-limited whole-file reads that refuse pipes and devices,
 * writes and copies that fail with an errc reason, removal that counts a missing file as done, and
 * the one-line failure report on standard error. Each FilesTest gets a fresh TempFolder that at()
 * builds paths in, and the shared error_code is checked right after the call it belongs to.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/report.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/stderr_capture.h"
#include "support/temp_folder.h"

namespace vardex {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;
using testing::TempFolder;

// Home from the password database for the real uid, read without looking at HOME; it is empty when
// there is no entry or no home field.
std::string accountHome() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

TEST(UserConfigFolderTest, FollowsTheBaseDirectoryRules) {
    const std::string account = accountHome();
    // The last three cases build their expectation from this value, so an empty home would make
    // them expect "/.config"; stopping here avoids that.
    ASSERT_FALSE(account.empty()) << "the test user has no home in the password database";
    struct Case {
        const char* xdgConfigHome;  // nullptr: unset
        const char* home;
        std::string expected;
    };
    const Case cases[] = {
        {"/cfg", "/home/u", "/cfg"},
        {"/cfg/", "/home/u", "/cfg/"},
        {nullptr, "/home/u", "/home/u/.config"},
        {"", "/home/u", "/home/u/.config"},
        // Relative values are invalid by the rules and ignored.
        {"relative/cfg", "/home/u", "/home/u/.config"},
        // Without a usable HOME (a service, `env -i`) the account's home counts.
        {nullptr, nullptr, account + "/.config"},
        {nullptr, "", account + "/.config"},
        {nullptr, "relative", account + "/.config"},
    };
    for (const Case& c : cases) {
        // Both variables are set, or for nullptr unset, inside the loop body, so each case runs
        // with its own pair of values.
        const ScopedEnvironment xdg("XDG_CONFIG_HOME", c.xdgConfigHome);
        const ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(userConfigFolder(), c.expected) << (c.xdgConfigHome ? c.xdgConfigHome : "(unset)")
                                                  << " " << (c.home ? c.home : "(unset)");
    }
}

class FilesTest : public ::testing::Test {
protected:
    // Joins a relative name under the test's folder, so "a/b/c" gives three nested levels below
    // it.
    std::string at(const std::string& name) const { return (folder / name).string(); }

    TempFolder folder;
    std::error_code error;
};

// Every level that is created, not only the last one, must carry exactly the owner-only rights;
// the mask drops the file-type bits from st_mode.
TEST_F(FilesTest, MakeFoldersCreatesEveryMissingLevelForTheUserAlone) {
    const std::string deep = at("a/b/c");
    ASSERT_TRUE(makeFolders(deep, error)) << error.message();
    for (const char* level : {"a", "a/b", "a/b/c"}) {
        struct stat info {};
        ASSERT_EQ(::stat(at(level).c_str(), &info), 0) << level;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << level;
    }
    // A second call on the same folder, and one with a trailing slash, must both succeed without
    // changing anything.
    EXPECT_TRUE(makeFolders(deep, error)) << "a folder that exists is fine";
    EXPECT_TRUE(makeFolders(deep + "/", error));

    testing::writeFile(at("file"), "x");
    // A plain file standing in the way gives not_a_directory, both for the file's own path and for
    // a path below it.
    EXPECT_FALSE(makeFolders(at("file"), error));
    EXPECT_EQ(error, std::errc::not_a_directory);
    EXPECT_FALSE(makeFolders(at("file/below"), error));
    EXPECT_EQ(error, std::errc::not_a_directory);
}

TEST_F(FilesTest, ReadWholeFileHonoursItsLimit) {
    // The explicit length of 4 keeps the zero byte and "end" in the string, giving 100004 bytes in
    // all.
    const std::string bytes = std::string(100000, 'x') + std::string("\0end", 4);
    testing::writeFile(at("data"), bytes);
    // Filled beforehand, so an exact match shows that the read replaces the content rather than
    // appending to it.
    std::string read = "stale";
    ASSERT_TRUE(readWholeFile(at("data"), read, error));
    EXPECT_EQ(read, bytes);
    // The limit is inclusive: with 100004 bytes a limit of 100004 passes and one of 100003 fails
    // with file_too_large.
    EXPECT_TRUE(readWholeFile(at("data"), read, error, bytes.size()));

    EXPECT_FALSE(readWholeFile(at("data"), read, error, bytes.size() - 1));
    EXPECT_EQ(error, std::errc::file_too_large);
    EXPECT_FALSE(readWholeFile(at("missing"), read, error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(readWholeFile(folder.path().string(), read, error));
    EXPECT_EQ(error, std::errc::is_a_directory);
    // Neither a pipe without a writer nor a device that never ends is read.
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    for (const std::string& special : {at("pipe"), std::string("/dev/zero")}) {
        EXPECT_FALSE(readWholeFile(special, read, error)) << special;
        EXPECT_EQ(error, FileRefusal::NotRegularFile) << special;
        // The copy refuses the same sources, and the check after it shows that no destination file
        // was left behind.
        EXPECT_EQ(copyToNewFile(special, at("copy"), error), NewFileResult::Failed) << special;
        EXPECT_EQ(error, FileRefusal::NotRegularFile) << special;
        EXPECT_FALSE(fileExists(at("copy")));
    }
}

TEST_F(FilesTest, FailuresSayWhy) {
    // A write into a folder that does not exist reports no_such_file_or_directory.
    EXPECT_FALSE(writeFileAtomically(at("missing/file"), "x", error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);

    EXPECT_EQ(copyToNewFile(at("missing"), at("copy"), error), NewFileResult::Failed);
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    testing::writeFile(at("source"), "source");
    testing::writeFile(at("taken"), "taken");
    // Exists means the destination was not touched: its old content is still there afterwards.
    EXPECT_EQ(copyToNewFile(at("source"), at("taken"), error), NewFileResult::Exists);
    EXPECT_EQ(testing::readFile(at("taken")), "taken");
    EXPECT_EQ(copyToNewFile(at("source"), at("copy"), error), NewFileResult::Written);
    EXPECT_EQ(testing::readFile(at("copy")), "source");
}

TEST_F(FilesTest, ACopyIsAsPrivateAsItsSource) {
    // 0400 makes the source read-only for its owner too; masking with 07777 checks that the copy
    // gets exactly these bits and no more.
    for (const mode_t mode : {0600u, 0640u, 0644u, 0400u}) {
        SCOPED_TRACE(mode);
        fs::remove(at("copy"));
        testing::writeFile(at("source"), "private");
        ASSERT_EQ(::chmod(at("source").c_str(), mode), 0);
        ASSERT_EQ(copyToNewFile(at("source"), at("copy"), error), NewFileResult::Written);
        struct stat info {};
        ASSERT_EQ(::stat(at("copy").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_EQ(testing::readFile(at("copy")), "private");
    }
    // The mode checks above have already run when a non-root run skips the ownership part.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a file of another user needs root";
    }
    // Run as root, the copy of a user's file stays the user's.
    fs::remove(at("copy"));
    // Hands the source to another uid and gid, which only root may do; the copy must then carry
    // that same owner and group.
    ASSERT_EQ(::chown(at("source").c_str(), 65534, 65534), 0);
    ASSERT_EQ(copyToNewFile(at("source"), at("copy"), error), NewFileResult::Written);
    struct stat info {};
    ASSERT_EQ(::stat(at("copy").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
}

TEST_F(FilesTest, RemoveFileCountsAFileAlreadyGoneAsRemoved) {
    testing::writeFile(at("file"), "x");
    EXPECT_TRUE(removeFile(at("file"), error));
    EXPECT_FALSE(fileExists(at("file")));
    // The second call finds the file already gone and still reports success.
    EXPECT_TRUE(removeFile(at("file"), error));

    testing::writeFile(at("plain"), "x");
    // A path that runs through a plain file fails with not_a_directory rather than counting as
    // already gone.
    EXPECT_FALSE(removeFile(at("plain/below"), error));
    EXPECT_EQ(error, std::errc::not_a_directory);
    // A folder is refused by removeFile.
    EXPECT_FALSE(removeFile(folder.path().string(), error)) << "a folder is no file";
}

// Each report is one line, "vardex: ", then what failed, ": ", and why; the error_code form uses
// the system's message for the code.
TEST(ReportTest, OneLineOnStandardErrorWithWhatAndWhy) {
    const testing::StderrCapture stderrText;
    reportFailure("cannot save /x/y", "disk full");
    reportFailure("cannot read /z", std::make_error_code(std::errc::permission_denied));
    EXPECT_EQ(stderrText.text(),
              "vardex: cannot save /x/y: disk full\n"
              "vardex: cannot read /z: Permission denied\n");
}

}  // namespace
}  // namespace vardex
