// Files on Windows: the platform's file operations and the configuration file through real files,
// in folders whose names are not ASCII.
#include <windows.h>

#include <aclapi.h>
#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/config_file.h"
#include "core/config_format.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/report.h"
#include "support/child_process_win.h"
#include "support/files.h"
#include "support/stderr_capture.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace vardex {
namespace {

using testing::readFile;
using testing::utf8Of;
using testing::writeFile;

// Builds an enabled task with one Or condition (the named process exists) and one Start action for
// the same name in a fixed folder, so tasks differ only by name.
Task taskNamed(const std::string& name) {
    Task task;
    task.enabled = true;
    task.conditions = {Condition{ConditionJoin::Or, name, ProcessPresence::Exists, ""}};
    task.actions = {Action{name, "C:\\Tools\\", ActionKind::Start, ""}};
    return task;
}

// Names its tasks task0.exe, task1.exe and so on, so two calls with the same count build equal
// tables; the save tests compare against a second call for this reason.
TaskTable tableWith(int tasks) {
    TaskTable table;
    for (int i = 0; i < tasks; ++i) {
        table.append(taskNamed("task" + std::to_string(i) + ".exe"));
    }
    return table;
}

// Sets an environment variable for the test's length.
class ScopedVariable {
public:
    // Saves the variable's current value before setting the new one; a null value pointer removes
    // the variable for the object's lifetime.
    ScopedVariable(const wchar_t* name, const std::wstring* value) : m_name(name) {
        wchar_t buffer[32768];
        const DWORD length = ::GetEnvironmentVariableW(name, buffer, 32768);
        // A result of 0 (unset or empty), or one not smaller than the buffer (the size the value
        // would need when it does not fit), leaves m_saved empty, so the destructor then removes
        // the variable.
        if (length > 0 && length < 32768) {
            m_saved = std::wstring(buffer, length);
        }
        ::SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
    }
    // Puts back the saved value, or removes the variable when nothing was saved.
    ~ScopedVariable() { ::SetEnvironmentVariableW(m_name, m_saved ? m_saved->c_str() : nullptr); }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass wide string
    // literals.
    const wchar_t* m_name;
    std::optional<std::wstring> m_saved;
};

// Asks the shell for the folder rather than reading environment variables, so it still works after
// APPDATA is removed; it returns an empty string when the call fails.
std::wstring knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &path))) {
        result = path;
    }
    ::CoTaskMemFree(path);
    return result;
}

// The access list of a file in the system's text form.
std::wstring ownAccessList(const fs::path& file) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL list = nullptr;
    // Only the DACL is requested; list points into descriptor, which is the only block freed
    // afterwards.
    if (::GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS) {
        return L"(unreadable)";
    }
    LPWSTR text = nullptr;
    std::wstring result;
    // Converting just the DACL part gives a string that an entry can be appended to in the same
    // form, and two such strings compare directly.
    if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        result = text;
        ::LocalFree(text);
    }
    ::LocalFree(descriptor);
    return result;
}

class WindowsFilesTest : public ::testing::Test {
protected:
    // Each test works in a folder under a fresh TempFolder whose name is not ASCII and contains a
    // space, so every path handed to the code under test must survive the UTF-8 and UTF-16
    // conversions; path names the configuration file there, which does not exist yet.
    void SetUp() override {
        dir = root.path() / pathFromUtf8("配置 文件夹");
        fs::create_directories(dir);
        path = utf8Of(dir / "vardex.config");
    }

    // Converts the name from UTF-8, so names with non-ASCII parts and either kind of slash work.
    std::string at(const std::string& name) const { return utf8Of(dir / pathFromUtf8(name)); }

    // The sorted names directly inside dir, used to show that an operation left no temporary or
    // probe file behind.
    std::vector<std::string> filesInDir() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.push_back(utf8Of(entry.path().filename()));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    testing::TempFolder root{"vardex-files"};
    fs::path dir;
    std::string path;
    std::error_code error;
};

TEST_F(WindowsFilesTest, ExecutablePathIsThisProgramsInUtf8) {
    wchar_t own[MAX_PATH];
    // A result of 0 means the call failed; the UTF-8 path from executablePath is converted back so
    // the two compare as paths.
    const DWORD length = ::GetModuleFileNameW(nullptr, own, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(pathFromUtf8(executablePath()), fs::path(std::wstring(own, length)));
}

TEST_F(WindowsFilesTest, SettingsFoldersAreInAppData) {
    const std::wstring appData = (dir / "漫游").wstring();
    {
        // With APPDATA set, both folders follow it exactly, and the program's folder adds one
        // "Vardex" level below it.
        ScopedVariable set(L"APPDATA", &appData);
        EXPECT_EQ(pathFromUtf8(userConfigFolder()), fs::path(appData));
        EXPECT_EQ(pathFromUtf8(programSettingsFolder()), fs::path(appData) / "Vardex");
    }
    // With the variable gone, both fall back to the shell's roaming folder.
    ScopedVariable unset(L"APPDATA", nullptr);
    const fs::path roaming = knownFolder(FOLDERID_RoamingAppData);
    EXPECT_EQ(pathFromUtf8(userConfigFolder()), roaming);
    EXPECT_EQ(pathFromUtf8(programSettingsFolder()), roaming / "Vardex");
}

TEST_F(WindowsFilesTest, WritableFolders) {
    // A trailing backslash is accepted as the same folder; a folder that does not exist is not
    // writable.
    EXPECT_TRUE(isWritableFolder(utf8Of(dir)));
    EXPECT_TRUE(isWritableFolder(utf8Of(dir) + "\\"));
    EXPECT_FALSE(isWritableFolder(utf8Of(dir / "missing")));
    // Installed programs keep their settings in the user's folder, whatever their rights.
    const fs::path programFiles = knownFolder(FOLDERID_ProgramFiles);
    ASSERT_FALSE(programFiles.empty());
    EXPECT_FALSE(isWritableFolder(utf8Of(programFiles / "Vardex")));
    EXPECT_FALSE(isWritableFolder(utf8Of(programFiles)));
    EXPECT_FALSE(isWritableFolder(utf8Of(fs::path(knownFolder(FOLDERID_Windows)))));
    // Only inside it: a folder whose name merely begins the same is an ordinary one.
    const fs::path sibling =
        programFiles.wstring() + L" sibling " + std::to_wstring(::GetCurrentProcessId());
    fs::create_directories(sibling);
    EXPECT_TRUE(isWritableFolder(utf8Of(sibling)));
    fs::remove_all(sibling);
    // This listing only covers dir, the one folder tested here that a probe file would have been
    // written into.
    EXPECT_EQ(filesInDir(), std::vector<std::string>{}) << "the probe leaves nothing behind";
}

TEST_F(WindowsFilesTest, MakeFoldersCreatesEveryMissingLevel) {
    // The paths mix forward slashes and backslashes, end in a separator or double a backslash, and
    // use non-ASCII names; each must create its folders and succeed again once they exist.
    for (const std::string& deep : {at("甲\\乙\\丙"), at("a/b\\c/"), at("x\\\\y")}) {
        ASSERT_TRUE(makeFolders(deep, error)) << deep << ": " << error.message();
        EXPECT_TRUE(fs::is_directory(pathFromUtf8(deep))) << deep;
        EXPECT_TRUE(makeFolders(deep, error)) << "a folder that exists is fine";
    }
    // A drive's root already exists and cannot be created, yet it counts as success.
    EXPECT_TRUE(makeFolders(utf8Of(dir.root_path()), error)) << "a drive's root";

    ASSERT_TRUE(writeFile(dir / "file", "x"));
    EXPECT_FALSE(makeFolders(at("file"), error));
    // A plain file in the way gives not_a_directory here too, the same errc the Linux code gives.
    EXPECT_EQ(error, std::errc::not_a_directory) << error.message();
    EXPECT_FALSE(makeFolders(at("file\\below"), error));
    EXPECT_EQ(error, std::errc::not_a_directory) << error.message();
}

TEST_F(WindowsFilesTest, ReadWholeFileHonoursItsLimit) {
    // The CR LF after a zero byte would turn into a lone LF in a text-mode read, so an exact match
    // shows the bytes are read unchanged.
    const std::string bytes = std::string(100000, 'x') + std::string("\0end\r\n", 6);
    ASSERT_TRUE(writeFile(dir / "data", bytes));
    std::string read = "stale";
    ASSERT_TRUE(readWholeFile(at("data"), read, error));
    EXPECT_TRUE(read == bytes) << "the bytes as they are, line ends and zero bytes included";
    EXPECT_TRUE(readWholeFile(at("data"), read, error, bytes.size()));

    // The limit is inclusive: 100006 bytes pass with a limit of 100006 and fail with one of
    // 100005.
    EXPECT_FALSE(readWholeFile(at("data"), read, error, bytes.size() - 1));
    EXPECT_EQ(error, std::errc::file_too_large);
    EXPECT_FALSE(readWholeFile(at("missing"), read, error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory) << error.message();
    EXPECT_FALSE(readWholeFile(utf8Of(dir), read, error));
    EXPECT_EQ(error, std::errc::is_a_directory) << error.message();

    // Another program that holds the file open for writing does not keep it from being read.
    const HANDLE writer =
        ::CreateFileW((dir / "data").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(readWholeFile(at("data"), read, error)) << error.message();
    ::CloseHandle(writer);
}

TEST_F(WindowsFilesTest, AtomicWriteReplacesTheWholeFile) {
    ASSERT_TRUE(writeFileAtomically(path, "first", error));
    EXPECT_EQ(readFile(pathFromUtf8(path)), "first");
    // 3 << 20 is 3145728 bytes; the empty write after it must cut the file to nothing rather than
    // leave the large content.
    const std::string large(3 << 20, 'x');
    ASSERT_TRUE(writeFileAtomically(path, large, error));
    EXPECT_TRUE(readFile(pathFromUtf8(path)) == large);
    ASSERT_TRUE(writeFileAtomically(path, "", error));
    EXPECT_EQ(readFile(pathFromUtf8(path)), "");
    // After three replacements only the file itself is in the folder, so no temporary file stays
    // behind.
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"vardex.config"});
}

TEST_F(WindowsFilesTest, AFailedWriteLeavesTheOldFileWholeAndSaysWhy) {
    ASSERT_TRUE(writeFileAtomically(path, "old", error));
    // A file the user made read-only cannot be replaced.
    ASSERT_TRUE(::SetFileAttributesW(pathFromUtf8(path).c_str(), FILE_ATTRIBUTE_READONLY));
    // A read-only file gives permission_denied, and after the attribute is cleared its old content
    // is still there.
    EXPECT_FALSE(writeFileAtomically(path, "new", error));
    EXPECT_EQ(error, std::errc::permission_denied) << error.message();
    ::SetFileAttributesW(pathFromUtf8(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(readFile(pathFromUtf8(path)), "old");
    // Open in another program that does not let it be replaced meanwhile.
    const HANDLE held = ::CreateFileW(pathFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Cleared so that the check below shows this call set a reason, not the one before it.
    error.clear();
    EXPECT_FALSE(writeFileAtomically(path, "new", error));
    EXPECT_TRUE(error) << "a reason";
    ::CloseHandle(held);
    EXPECT_EQ(readFile(pathFromUtf8(path)), "old");
    // A folder where the file should be.
    fs::create_directory(dir / "folder.config");
    // A folder with the file's name makes the write fail, and the folder is still there
    // afterwards.
    EXPECT_FALSE(writeFileAtomically(at("folder.config"), "new", error));
    EXPECT_TRUE(fs::is_directory(dir / "folder.config"));
    fs::remove(dir / "folder.config");
    // A folder that does not exist takes nothing.
    EXPECT_FALSE(writeFileAtomically(at("missing\\vardex.config"), "new", error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory) << error.message();
    // None of the four failures left a temporary file in dir.
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"vardex.config"});
}

TEST_F(WindowsFilesTest, AHiddenFileStaysHidden) {
    ASSERT_TRUE(writeFileAtomically(path, "old", error));
    ::SetFileAttributesW(pathFromUtf8(path).c_str(), FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(writeFileAtomically(path, "new", error));
    EXPECT_EQ(readFile(pathFromUtf8(path)), "new");
    // The replaced file must still carry the hidden attribute the old one had.
    EXPECT_NE(::GetFileAttributesW(pathFromUtf8(path).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST_F(WindowsFilesTest, TheFileKeepsItsOwnAccessList) {
    ASSERT_TRUE(writeFileAtomically(path, "old", error));
    // An entry of the file's own, which neither its folder nor a new file has: every user of the
    // machine may change it.
    const std::wstring withEntry = ownAccessList(pathFromUtf8(path)) + L"(A;;FA;;;BU)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        withEntry.c_str(), SDDL_REVISION_1, &descriptor, nullptr));
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL list = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted));
    ASSERT_EQ(::SetNamedSecurityInfoW(pathFromUtf8(path).wstring().data(), SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION, nullptr, nullptr, list, nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
    ::LocalFree(descriptor);
    const std::wstring before = ownAccessList(pathFromUtf8(path));
    // If the entry did not stick, comparing the lists would prove nothing, so the test is skipped
    // rather than failed.
    if (before.find(L";;;BU)") == std::wstring::npos) {
        GTEST_SKIP() << "this system keeps no access list of a file's own (wine gives every file "
                        "the same): "
                     << testing::utf8Of(before);
    }
    ASSERT_TRUE(writeFileAtomically(path, "new", error));
    EXPECT_EQ(readFile(pathFromUtf8(path)), "new");
    // The same list after the replacement shows that the new content took over the old file's own
    // entries.
    EXPECT_EQ(ownAccessList(pathFromUtf8(path)), before);
}

TEST_F(WindowsFilesTest, CopyToANewFileOnly) {
    ASSERT_TRUE(writeFile(pathFromUtf8(path), "content"));
    const std::string copy = path + ".bak";
    EXPECT_EQ(copyToNewFile(path, copy, error), NewFileResult::Written);
    EXPECT_EQ(readFile(pathFromUtf8(copy)), "content");
    ASSERT_TRUE(writeFile(pathFromUtf8(path), "changed"));
    // Exists leaves the earlier copy as it was, even though the source has changed since.
    EXPECT_EQ(copyToNewFile(path, copy, error), NewFileResult::Exists);
    EXPECT_EQ(readFile(pathFromUtf8(copy)), "content");
    // A missing source gives Failed with no_such_file_or_directory and creates no destination, as
    // the listing below confirms.
    EXPECT_EQ(copyToNewFile(path + ".missing", path + ".other", error), NewFileResult::Failed);
    EXPECT_EQ(error, std::errc::no_such_file_or_directory) << error.message();
    EXPECT_EQ(filesInDir(), (std::vector<std::string>{"vardex.config", "vardex.config.bak"}));
}

TEST_F(WindowsFilesTest, RemoveFileCountsAFileAlreadyGoneAsRemoved) {
    ASSERT_TRUE(writeFile(dir / "file", "x"));
    EXPECT_TRUE(fileExists(at("file")));
    EXPECT_TRUE(removeFile(at("file"), error));
    EXPECT_FALSE(fileExists(at("file")));
    EXPECT_TRUE(removeFile(at("file"), error));
    // A file in a folder that does not exist also counts as already removed.
    EXPECT_TRUE(removeFile(at("missing\\file"), error));

    // Read-only guards the content, not the name: the folder's rights decide, as on Linux.
    ASSERT_TRUE(writeFile(dir / "kept", "x"));
    ::SetFileAttributesW((dir / "kept").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(removeFile(at("kept"), error)) << error.message();
    EXPECT_FALSE(fileExists(at("kept")));

    ASSERT_TRUE(writeFile(dir / "plain", "x"));
    // A path that runs through a plain file fails with not_a_directory instead.
    EXPECT_FALSE(removeFile(at("plain\\below"), error));
    EXPECT_EQ(error, std::errc::not_a_directory) << error.message();
    // A folder is refused by removeFile and stays in place.
    EXPECT_FALSE(removeFile(utf8Of(dir), error)) << "a folder is no file";
    EXPECT_TRUE(fileExists(utf8Of(dir)));
}

TEST(WindowsReportTest, TheSystemsReasonOnOneLineOfStandardError) {
    const testing::StderrCapture stderrText;
    // The non-ASCII path in the first report must come out on standard error as the same UTF-8
    // text.
    reportFailure("cannot save C:\\中文\\x", "disk full");
    reportFailure("cannot read C:\\y",
                  std::error_code(ERROR_ACCESS_DENIED, std::system_category()));
    const std::string text = stderrText.text();
    const std::string first = "vardex: cannot save C:\\中文\\x: disk full\n";
    ASSERT_EQ(text.substr(0, first.size()), first);
    const std::string second = text.substr(first.size());
    const std::string start = "vardex: cannot read C:\\y: ";
    ASSERT_EQ(second.substr(0, start.size()), start) << second;
    // The system's own words for the code, then the line's end, and nothing else.
    EXPECT_GT(second.size(), start.size() + 2) << second;
    EXPECT_EQ(second.find('\n'), second.size() - 1) << second;
    EXPECT_EQ(second.find('\r'), std::string::npos) << second;
}

TEST_F(WindowsFilesTest, LoadRemovesTemporaryFilesOfEndedWritersOnly) {
    testing::ChildProcess ended;
    ::SetEnvironmentVariableW(L"VARDEX_SLEEPER_EXIT", L"0");
    ASSERT_TRUE(ended.start(testing::sleeperProgram()));
    ::SetEnvironmentVariableW(L"VARDEX_SLEEPER_EXIT", nullptr);
    const std::int32_t gone = ended.pid();
    ASSERT_TRUE(ended.waitEnded(std::chrono::seconds(5)));
    // Replaces the finished child with an empty one before the files are made.
    ended = testing::ChildProcess();
    const std::string stale = ".vardex.config.tmp." + std::to_string(gone) + ".0";
    const std::string live = ".vardex.config.tmp." + std::to_string(::GetCurrentProcessId()) + ".7";
    const std::string unrelated = ".other.config.tmp." + std::to_string(gone) + ".0";
    for (const std::string& name : {stale, live, unrelated}) {
        ASSERT_TRUE(writeFile(dir / name, "partial"));
    }
    ASSERT_TRUE(writeFile(pathFromUtf8(path), "{}"));
    TaskTable table;
    std::int32_t interval = 0;
    ConfigFile(path).loadConfig(table, interval);
    std::vector<std::string> expected = {live, unrelated, "vardex.config"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesInDir(), expected);
}

TEST_F(WindowsFilesTest, FirstRunWritesTheSampleAndSavesLoadBack) {
    ConfigFile file(path);
    TaskTable table;
    std::int32_t interval = 0;
    // With no file present, the first load writes the sample text and reads it back: three tasks
    // and an interval of 5000.
    file.loadConfig(table, interval);
    EXPECT_EQ(readFile(pathFromUtf8(path)), sampleConfig());
    EXPECT_EQ(table.count(), 3);
    EXPECT_EQ(interval, 5000);

    Task task = taskNamed("游戏.exe");
    // Adds an action whose folder has non-ASCII characters and a space, so the round trip covers
    // them in names and in folders.
    task.actions.push_back(Action{"x.exe", "D:\\中文 目录\\", ActionKind::LowPrivilegeStart, ""});
    table.append(task);
    ASSERT_TRUE(file.saveConfig(table, 2500));
    // The save writes exactly the text that writeConfigText gives, and a new ConfigFile reads back
    // an equal table and interval.
    EXPECT_EQ(readFile(pathFromUtf8(path)), writeConfigText(table, 2500));
    TaskTable loaded;
    std::int32_t loadedInterval = 0;
    ConfigFile(path).loadConfig(loaded, loadedInterval);
    EXPECT_EQ(loadedInterval, 2500);
    EXPECT_EQ(loaded.tasks(), table.tasks());
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"vardex.config"});
}

TEST_F(WindowsFilesTest, AnUnreadableFileIsKeptBeforeTheFirstSave) {
    // This text cannot be read as JSON, so the load leaves the table empty.
    const std::string broken = "{\"period\": \"3000\", \"config\": [ oops";
    ASSERT_TRUE(writeFile(pathFromUtf8(path), broken));
    ConfigFile file(path);
    TaskTable table;
    std::int32_t interval = 0;
    file.loadConfig(table, interval);
    EXPECT_TRUE(table.empty());
    ASSERT_TRUE(file.saveConfig(tableWith(1), interval));
    // The first save keeps the unreadable content as a .bak file next to it before writing the new
    // rules.
    EXPECT_EQ(readFile(pathFromUtf8(path + ".bak")), broken);
    EXPECT_EQ(readFile(pathFromUtf8(path)), writeConfigText(tableWith(1), interval));
}

TEST_F(WindowsFilesTest, FailedLoadsAndSavesSayWhyOnStandardError) {
    ASSERT_TRUE(writeFile(dir / "plain-file", "x"));
    // A path below a plain file, so the load cannot create the file and the save cannot write it.
    const std::string unusable = at("plain-file\\vardex.config");
    ConfigFile blocked(unusable);
    TaskTable table = tableWith(2);
    std::int32_t interval = 0;
    testing::StderrCapture stderrText;
    blocked.loadConfig(table, interval);
    // The failed load leaves the caller's two tasks in place.
    EXPECT_EQ(table.count(), 2);
    EXPECT_FALSE(blocked.saveConfig(table, 5000));
    const std::string notAFolder = std::make_error_code(std::errc::not_a_directory).message();
    // The load reports that it cannot create the file and the save reports that it cannot save the
    // rules; each message ends with the not_a_directory text.
    EXPECT_EQ(stderrText.text(), "vardex: cannot create the rules file " + unusable + ": " +
                                     notAFolder + "\n" + "vardex: cannot save the rules to " +
                                     unusable + ": " + notAFolder + "\n");

    ConfigFile file(path);
    ASSERT_TRUE(file.saveConfig(tableWith(1), 5000));
    ASSERT_TRUE(::SetFileAttributesW(pathFromUtf8(path).c_str(), FILE_ATTRIBUTE_READONLY));
    const testing::StderrCapture saving;
    // A read-only file makes the save fail with a single line that has the expected prefix, and
    // the file keeps the one-task content written before.
    EXPECT_FALSE(file.saveConfig(tableWith(3), 5000));
    ::SetFileAttributesW(pathFromUtf8(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    const std::string said = saving.text();
    const std::string start = "vardex: cannot save the rules to " + path + ": ";
    EXPECT_EQ(said.substr(0, start.size()), start) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    EXPECT_EQ(readFile(pathFromUtf8(path)), writeConfigText(tableWith(1), 5000));
}

TEST_F(WindowsFilesTest, ConfigurationBesideTheProgramOrInAppData) {
    const std::wstring appData = (root.path() / "漫游").wstring();
    ScopedVariable set(L"APPDATA", &appData);
    // A folder the program can write: beside it, named after it.
    EXPECT_EQ(pathFromUtf8(ConfigFile::forExecutable(utf8Of(dir / "工具.exe")).path()),
              dir / "工具.config");

    // Installed under Program Files: the user's folder, and rules kept beside the program are
    // carried over on the first load while the file beside it stays as it was.
    const fs::path installed = fs::path(knownFolder(FOLDERID_ProgramFiles)) /
                               ("Vardex test " + std::to_string(::GetCurrentProcessId()));
    fs::create_directories(installed);
    const std::string kept = writeConfigText(tableWith(2), 3000);
    ASSERT_TRUE(writeFile(installed / "vardex.config", kept));
    ConfigFile file = ConfigFile::forExecutable(utf8Of(installed / "vardex.exe"));
    const fs::path expected = fs::path(appData) / "Vardex" / "vardex.config";
    // Under Program Files the configuration moves to the Vardex folder below APPDATA.
    EXPECT_EQ(pathFromUtf8(file.path()), expected);
    TaskTable table;
    std::int32_t interval = 0;
    // The first load finds no file there and takes the rules beside the program: interval 3000,
    // two tasks, copied byte for byte, with the original left unchanged.
    file.loadConfig(table, interval);
    EXPECT_EQ(interval, 3000);
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(readFile(expected), kept);
    EXPECT_EQ(readFile(installed / "vardex.config"), kept);
    // The folder is made with the name as it is spelled.
    std::vector<std::wstring> made;
    for (const auto& entry : fs::directory_iterator(appData)) {
        made.push_back(entry.path().filename().wstring());
    }
    // The only entry under APPDATA is the folder that was made, with exactly this spelling.
    EXPECT_EQ(made, std::vector<std::wstring>{L"Vardex"});
    std::error_code ignored;
    // Passing an error_code keeps a failed cleanup from throwing at the end of the test.
    fs::remove_all(installed, ignored);
}

}  // namespace
}  // namespace vardex
