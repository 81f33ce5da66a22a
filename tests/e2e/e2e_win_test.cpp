// The built program run as a user runs it on Windows: in a folder of its own with its own
// configuration file, against real processes (copies of the sleeper program).

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "support/child_process_win.h"
#include "core/config_file.h"
#include "core/config_format.h"
#include "core/task.h"
#include "monitor/process_lookup.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace vardex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::readFile;
using testing::utf8Of;
using testing::waitFor;

// Each test gets a fresh temporary folder with its own copy of the built program, so the
// configuration file beside it and whatever it writes belong to that test alone. The process
// platform and lookup let a test find processes by name and read their image paths.
class EndToEnd : public ::testing::Test {
protected:
    // The variables are set on the test process itself, so every child started afterwards inherits
    // them. APPDATA points the per-user folder into the test folder. Passing nullptr to
    // SetEnvironmentVariableW removes VARDEX_SLEEPER_EXIT, so none is inherited.
    void SetUp() override {
        exe = dir / "vardex.exe";
        fs::copy_file(testing::testProgram(L"vardex.exe"), exe);
        configPath = dir / "vardex.config";
        // Nothing of the program's may land outside the test's folder.
        ::SetEnvironmentVariableW(L"APPDATA", (dir / "appdata").wstring().c_str());
        ::SetEnvironmentVariableW(L"VARDEX_SLEEPER_REPORT", L"1");
        ::SetEnvironmentVariableW(L"VARDEX_SLEEPER_EXIT", nullptr);
    }

    // Appends the fixture's random suffix and ".exe": stem "vdxtrigger" with unique "123456" gives
    // "vdxtrigger123456.exe". The suffix makes a match with processes of the same stem from other
    // runs on the machine unlikely.
    std::string name(const std::string& stem) const { return stem + unique + ".exe"; }

    // Runs the program to its end with `arguments`; its exit code, or nothing when it did not
    // end in time.
    std::optional<std::uint32_t> runToEnd(const std::string& arguments, const fs::path& output) {
        ChildProcess program;
        // A failed start and a program still running after 20 seconds both give nullopt, so a
        // caller cannot tell the two apart.
        if (!program.start(exe, "vardex.exe " + arguments, output) || !program.waitEnded(20s)) {
            return std::nullopt;
        }
        return program.exitCode();
    }

    testing::TempFolder dir{"vardex-e2e"};
    // random_device modulo 1000000 gives a suffix of at most six digits, drawn once per test.
    std::string unique = std::to_string(std::random_device{}() % 1000000);
    fs::path exe;
    fs::path configPath;
    std::unique_ptr<ProcessPlatform> platform = createSystemProcessPlatform();
    // lookup binds to *platform, so platform must be declared above it: members are initialized in
    // declaration order.
    ProcessLookup lookup{*platform};
};

// The condition names the trigger in upper case while its file is lower case. The rule firing
// therefore also shows that names match regardless of letter case here.
TEST_F(EndToEnd, RuleEndsAndStartsItsTargetsWhenTheTriggerRuns) {
    const fs::path trigger = testing::copySleeper(dir.path(), name("vdxtrigger"));
    const fs::path victim = testing::copySleeper(dir.path(), name("vdxvictim"));
    // A start folder with a space and non-ASCII characters checks that such a folder reaches the
    // started process as its working folder.
    const fs::path startFolder = dir / pathFromUtf8("start here 中文");
    fs::create_directories(startFolder);
    const fs::path starter = testing::copySleeper(startFolder, name("vdxstarter"));

    TaskTable table;
    Task task;
    task.enabled = true;
    task.conditions = {
        Condition{ConditionJoin::Or, name("VDXTRIGGER"), ProcessPresence::Exists, ""}};
    task.actions = {Action{name("vdxvictim"), "", ActionKind::End, ""},
                    Action{name("vdxstarter"), utf8Of(startFolder), ActionKind::Start, ""}};
    table.append(task);
    ASSERT_TRUE(ConfigFile(utf8Of(configPath)).saveConfig(table, 100));
    // Read right after saving, so the last check proves the running program rewrote nothing.
    const std::string configBefore = readFile(configPath);

    ChildProcess victimProcess;
    ASSERT_TRUE(victimProcess.start(victim));
    ChildProcess program;
    ASSERT_TRUE(program.start(exe, "vardex.exe -autorun", dir / "vardex.log"));

    // Before the trigger runs, the rule does not hold: the victim lives on.
    std::this_thread::sleep_for(1500ms);
    // The 1.5 s pause gives the program time to start and look at the processes; a program that
    // already ended fails here with its log.
    ASSERT_TRUE(program.running()) << readFile(dir / "vardex.log");
    EXPECT_TRUE(victimProcess.running());
    // findProcessId gives 0 when no process of that name runs, so the starter has not been started
    // yet.
    EXPECT_EQ(lookup.findProcessId(name("vdxstarter")), 0);

    ChildProcess triggerProcess;
    ASSERT_TRUE(triggerProcess.start(trigger));
    EXPECT_TRUE(victimProcess.waitEnded(15s)) << readFile(dir / "vardex.log");
    std::int32_t started = 0;
    ASSERT_TRUE(
        waitFor([&] { return (started = lookup.findProcessId(name("vdxstarter"))) > 0; }, 15000ms))
        << readFile(dir / "vardex.log");
    ChildProcess starterProcess;
    // The process found by name is wrapped as a ChildProcess, like the ones the test started
    // itself.
    ASSERT_TRUE(starterProcess.adopt(started));
    EXPECT_EQ(pathFromUtf8(platform->imagePath(started)), starter);
    std::string workDir;
    EXPECT_TRUE(
        waitFor([&] { return !(workDir = testing::reportedFolder(starter, started)).empty(); }));
    // Appending "" gives both paths a trailing separator, so the check holds whether or not the
    // reported folder ends with one.
    EXPECT_EQ(pathFromUtf8(workDir) / "", startFolder / "");

    EXPECT_TRUE(program.running()) << readFile(dir / "vardex.log");
    // Monitoring never writes the configuration file.
    EXPECT_EQ(readFile(configPath), configBefore);
}

TEST_F(EndToEnd, AFirstStartWritesTheSampleBesideTheProgram) {
    ChildProcess program;
    ASSERT_TRUE(program.start(exe, "vardex.exe -autorun", dir / "vardex.log"));
    EXPECT_TRUE(waitFor([&] { return readFile(configPath) == sampleConfig(); }, 10000ms))
        << readFile(dir / "vardex.log");
    EXPECT_TRUE(program.running());
}

TEST_F(EndToEnd, HelpAndVersionPrintAndEnd) {
    for (const char* option : {"--help", "--version"}) {
        const fs::path output = dir / "out.txt";
        EXPECT_EQ(runToEnd(option, output), 0u) << option;
        const std::string text = readFile(output);
        // The expected text depends on the option: "Usage: vardex" for --help, "vardex 2.2" for
        // --version. Each option must also exit with code 0 within 20 seconds.
        EXPECT_NE(text.find(std::string(option) == "--help" ? "Usage: vardex" : "vardex 2.2"),
                  std::string::npos)
            << text;
    }
}

}  // namespace
}  // namespace vardex
