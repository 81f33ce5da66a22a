// What every build of the program does, with a window or without, on every platform.
#include <thread>

#include "e2e_fixture.h"
#include "vardex/build_config.h"

namespace vardex::testing {
namespace {

TEST_F(EndToEnd, RuleEndsAndStartsItsTargetsWhenTheTriggerRuns) {
    const fs::path trigger = sleeper("vdxtrigger");
    const fs::path victim = sleeper("vdxvictim");
    // The started program's own folder is its working folder, also one whose name has blanks
    // and is not ASCII.
    const fs::path startFolder = dir / pathFromUtf8("start here 中文");
    fs::create_directories(startFolder);
    const fs::path starter = sleeper("vdxstarter", startFolder);

    TaskTable table;
    Task task;
    task.enabled = true;
    task.conditions = {
        Condition{ConditionJoin::Or, utf8Of(trigger.filename()), ProcessPresence::Exists, ""}};
    task.actions = {Action{utf8Of(victim.filename()), "", ActionKind::End, ""},
                    Action{utf8Of(starter.filename()), utf8Of(startFolder), ActionKind::Start, ""}};
    table.append(task);
    writeConfig(table, 100);
    const std::string configBefore = readFile(configPath);

    Child victimProcess;
    ASSERT_TRUE(victimProcess.spawn(victim, {}, environment()));
    // What the program starts reports where it runs, and ends.
    std::vector<std::string> programEnvironment = environment();
    programEnvironment.push_back("VARDEX_SLEEPER_REPORT=1");
    programEnvironment.push_back("VARDEX_SLEEPER_EXIT=0");
    Child program;
    ASSERT_TRUE(program.spawn(exe, {"-autorun"}, programEnvironment, dir / "vardex.log"));

    // Before the trigger runs, the rule does not hold: the victim lives on.
    std::this_thread::sleep_for(1500ms);
    ASSERT_FALSE(program.ended()) << output(dir / "vardex.log");
    EXPECT_FALSE(victimProcess.ended());
    EXPECT_EQ(startedIn(starter), fs::path());

    Child triggerProcess;
    ASSERT_TRUE(triggerProcess.spawn(trigger, {}, environment()));
    ASSERT_TRUE(waitFor([&] { return victimProcess.ended(); }, 15000ms, 50ms))
        << output(dir / "vardex.log");
    EXPECT_TRUE(victimProcess.endedByTheProgram());
    ASSERT_TRUE(waitFor([&] { return !startedIn(starter).empty(); }, 15000ms, 50ms))
        << output(dir / "vardex.log");
    EXPECT_EQ(startedIn(starter) / "", startFolder / "");
    EXPECT_FALSE(program.ended()) << output(dir / "vardex.log");

    // Monitoring never writes the configuration file.
    EXPECT_EQ(readFile(configPath), configBefore);
}

TEST_F(EndToEnd, AFirstStartWritesTheSampleBesideTheProgram) {
    Child program;
    ASSERT_TRUE(program.spawn(exe, {"-autorun"}, environment(), dir / "vardex.log"));
    EXPECT_TRUE(waitFor([&] { return readFile(configPath) == sampleConfig(); }, 10000ms))
        << output(dir / "vardex.log");
    EXPECT_FALSE(program.ended());
}

TEST_F(EndToEnd, HelpAndVersionPrintAndEnd) {
    struct Case {
        const char* option;
        std::string printed;
    };
    const Case cases[] = {
        {"--help", "Usage: vardex"},
        {"--version", "vardex " + std::string(kVersion) + "\n"},
    };
    for (const Case& c : cases) {
        const fs::path log = dir / "out.txt";
        EXPECT_EQ(runToEnd({c.option}, false, log), 0) << c.option;
        const std::string text = output(log);
        EXPECT_NE(text.find(c.printed), std::string::npos) << text;
    }
}

TEST_F(EndToEnd, ALaterStartHandsOverToTheRunningProgram) {
    writeConfig(TaskTable{}, 5000);
    Child program;
    ASSERT_TRUE(program.spawn(exe, {"-autorun"}, environment(), dir / "vardex.log"));
    std::this_thread::sleep_for(1500ms);
    ASSERT_FALSE(program.ended()) << output(dir / "vardex.log");

    // A hidden second start on the same configuration leaves at once and changes nothing; a
    // plain one asks the running program to show its window, then leaves.
    EXPECT_EQ(runToEnd({"-autorun"}, true, dir / "second.log"), 0) << output(dir / "second.log");
    EXPECT_EQ(runToEnd({}, true, dir / "third.log"), 0) << output(dir / "third.log");
    EXPECT_FALSE(program.ended());
}

TEST_F(EndToEnd, AProgramThatWasKilledLeavesNoClaimBehind) {
    writeConfig(TaskTable{}, 5000);
    {
        Child first;
        ASSERT_TRUE(first.spawn(exe, {"-autorun"}, environment(), dir / "first.log"));
        std::this_thread::sleep_for(1500ms);
        ASSERT_FALSE(first.ended());
        first.kill();
    }
    Child next;
    ASSERT_TRUE(next.spawn(exe, {"-autorun"}, environment(), dir / "next.log"));
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(next.ended()) << output(dir / "next.log");
}

}  // namespace
}  // namespace vardex::testing
