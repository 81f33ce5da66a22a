// Files on Windows: the platform's file operations and the configuration file through real files,
// in folders whose names are not ASCII.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process_win.h"
#include "core/config_file.h"
#include "core/config_format.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace vardex {
namespace {

using testing::readFile;
using testing::utf8Of;
using testing::writeFile;

Task taskNamed(const std::string& name) {
    Task task;
    task.enabled = true;
    task.conditions = {Condition{ConditionJoin::Or, name, ProcessPresence::Exists, ""}};
    task.actions = {Action{name, "C:\\Tools\\", ActionKind::Start, ""}};
    return task;
}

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
    ScopedVariable(const wchar_t* name, const std::wstring* value) : m_name(name) {
        wchar_t buffer[32768];
        const DWORD length = ::GetEnvironmentVariableW(name, buffer, 32768);
        if (length > 0 && length < 32768) {
            m_saved = std::wstring(buffer, length);
        }
        ::SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
    }
    ~ScopedVariable() { ::SetEnvironmentVariableW(m_name, m_saved ? m_saved->c_str() : nullptr); }

private:
    const wchar_t* m_name;
    std::optional<std::wstring> m_saved;
};

std::wstring knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &path))) {
        result = path;
    }
    ::CoTaskMemFree(path);
    return result;
}

class WindowsFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = root.path() / pathFromUtf8("配置 文件夹");
        fs::create_directories(dir);
        path = utf8Of(dir / "vardex.config");
    }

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
};

TEST_F(WindowsFilesTest, ExecutablePathIsThisProgramsInUtf8) {
    wchar_t own[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, own, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(pathFromUtf8(executablePath()), fs::path(std::wstring(own, length)));
}

TEST_F(WindowsFilesTest, UserFolderIsAppDataFirst) {
    const std::wstring appData = (dir / "漫游").wstring();
    {
        ScopedVariable set(L"APPDATA", &appData);
        EXPECT_EQ(pathFromUtf8(userConfigFolder()), fs::path(appData));
    }
    ScopedVariable unset(L"APPDATA", nullptr);
    EXPECT_EQ(pathFromUtf8(userConfigFolder()), fs::path(knownFolder(FOLDERID_RoamingAppData)));
}

TEST_F(WindowsFilesTest, WritableFolders) {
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
    EXPECT_EQ(filesInDir(), std::vector<std::string>{}) << "the probe leaves nothing behind";
}

TEST_F(WindowsFilesTest, AtomicWriteReplacesTheWholeFile) {
    ASSERT_TRUE(writeFileAtomically(path, "first"));
    EXPECT_EQ(readFile(pathFromUtf8(path)), "first");
    const std::string large(3 << 20, 'x');
    ASSERT_TRUE(writeFileAtomically(path, large));
    EXPECT_TRUE(readFile(pathFromUtf8(path)) == large);
    ASSERT_TRUE(writeFileAtomically(path, ""));
    EXPECT_EQ(readFile(pathFromUtf8(path)), "");
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"vardex.config"});
}

TEST_F(WindowsFilesTest, AFailedWriteLeavesTheOldFileWhole) {
    ASSERT_TRUE(writeFileAtomically(path, "old"));
    // A file the user made read-only cannot be replaced.
    ASSERT_TRUE(::SetFileAttributesW(pathFromUtf8(path).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(writeFileAtomically(path, "new"));
    ::SetFileAttributesW(pathFromUtf8(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(readFile(pathFromUtf8(path)), "old");
    // Open in another program that does not let it be replaced meanwhile.
    const HANDLE held = ::CreateFileW(pathFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(writeFileAtomically(path, "new"));
    ::CloseHandle(held);
    EXPECT_EQ(readFile(pathFromUtf8(path)), "old");
    // A folder where the file should be.
    fs::create_directory(dir / "folder.config");
    EXPECT_FALSE(writeFileAtomically(utf8Of(dir / "folder.config"), "new"));
    EXPECT_TRUE(fs::is_directory(dir / "folder.config"));
    fs::remove(dir / "folder.config");
    // A folder that does not exist takes nothing.
    EXPECT_FALSE(writeFileAtomically(utf8Of(dir / "missing" / "vardex.config"), "new"));
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"vardex.config"});
}

TEST_F(WindowsFilesTest, AHiddenFileStaysHidden) {
    ASSERT_TRUE(writeFileAtomically(path, "old"));
    ::SetFileAttributesW(pathFromUtf8(path).c_str(), FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(writeFileAtomically(path, "new"));
    EXPECT_EQ(readFile(pathFromUtf8(path)), "new");
    EXPECT_NE(::GetFileAttributesW(pathFromUtf8(path).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST_F(WindowsFilesTest, CopyToANewFileOnly) {
    ASSERT_TRUE(writeFile(pathFromUtf8(path), "content"));
    const std::string copy = path + ".bak";
    EXPECT_EQ(copyToNewFile(path, copy), NewFileResult::Written);
    EXPECT_EQ(readFile(pathFromUtf8(copy)), "content");
    ASSERT_TRUE(writeFile(pathFromUtf8(path), "changed"));
    EXPECT_EQ(copyToNewFile(path, copy), NewFileResult::Exists);
    EXPECT_EQ(readFile(pathFromUtf8(copy)), "content");
    EXPECT_EQ(copyToNewFile(path + ".missing", path + ".other"), NewFileResult::Failed);
    EXPECT_EQ(filesInDir(), (std::vector<std::string>{"vardex.config", "vardex.config.bak"}));
}

TEST_F(WindowsFilesTest, LoadRemovesTemporaryFilesOfEndedWritersOnly) {
    testing::ChildProcess ended;
    ::SetEnvironmentVariableW(L"VARDEX_SLEEPER_EXIT", L"0");
    ASSERT_TRUE(ended.start(testing::sleeperProgram()));
    ::SetEnvironmentVariableW(L"VARDEX_SLEEPER_EXIT", nullptr);
    const std::int32_t gone = ended.pid();
    ASSERT_TRUE(ended.waitEnded(std::chrono::seconds(5)));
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
    file.loadConfig(table, interval);
    EXPECT_EQ(readFile(pathFromUtf8(path)), sampleConfig());
    EXPECT_EQ(table.count(), 3);
    EXPECT_EQ(interval, 5000);

    Task task = taskNamed("游戏.exe");
    task.actions.push_back(Action{"x.exe", "D:\\中文 目录\\", ActionKind::LowPrivilegeStart, ""});
    table.append(task);
    ASSERT_TRUE(file.saveConfig(table, 2500));
    EXPECT_EQ(readFile(pathFromUtf8(path)), writeConfigText(table, 2500));
    TaskTable loaded;
    std::int32_t loadedInterval = 0;
    ConfigFile(path).loadConfig(loaded, loadedInterval);
    EXPECT_EQ(loadedInterval, 2500);
    EXPECT_EQ(loaded.tasks(), table.tasks());
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"vardex.config"});
}

TEST_F(WindowsFilesTest, AnUnreadableFileIsKeptBeforeTheFirstSave) {
    const std::string broken = "{\"period\": \"3000\", \"config\": [ oops";
    ASSERT_TRUE(writeFile(pathFromUtf8(path), broken));
    ConfigFile file(path);
    TaskTable table;
    std::int32_t interval = 0;
    file.loadConfig(table, interval);
    EXPECT_TRUE(table.empty());
    ASSERT_TRUE(file.saveConfig(tableWith(1), interval));
    EXPECT_EQ(readFile(pathFromUtf8(path + ".bak")), broken);
    EXPECT_EQ(readFile(pathFromUtf8(path)), writeConfigText(tableWith(1), interval));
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
    const fs::path expected = fs::path(appData) / "vardex" / "vardex.config";
    EXPECT_EQ(pathFromUtf8(file.path()), expected);
    TaskTable table;
    std::int32_t interval = 0;
    file.loadConfig(table, interval);
    EXPECT_EQ(interval, 3000);
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(readFile(expected), kept);
    EXPECT_EQ(readFile(installed / "vardex.config"), kept);
    std::error_code ignored;
    fs::remove_all(installed, ignored);
}

}  // namespace
}  // namespace vardex
