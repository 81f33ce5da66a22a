// What every build of the program does, with a window or without.
#include <fstream>
#include <thread>

#include "e2e_fixture.h"
#include "vardex/build_config.h"

namespace vardex::testing {
namespace {

TEST_F(EndToEnd, RuleEndsAndStartsItsTargetsWhenTheTriggerRuns) {
    const fs::path trigger = sleeper("vdxtrigger");
    const fs::path victim = sleeper("vdxvictim");
    const fs::path started = dir / "started.txt";
    const fs::path starter = dir / "vdxstarter";
    ASSERT_TRUE(writeFile(starter, "#!/bin/sh\necho started > '" + started.string() + "'\n"));
    fs::permissions(starter, fs::perms::owner_all);

    TaskTable table;
    Task task;
    task.enabled = true;
    task.conditions = {Condition{ConditionJoin::Or, "vdxtrigger", ProcessPresence::Exists, ""}};
    task.actions = {Action{"vdxvictim", "", ActionKind::End, ""},
                    Action{"vdxstarter", dir.path().string(), ActionKind::Start, ""}};
    table.append(task);
    writeConfig(table, 100);
    const std::string configBefore = readFile(configPath);

    Child victimProcess;
    ASSERT_TRUE(victimProcess.spawn(victim, {"60"}, environment()));
    Child program;
    ASSERT_TRUE(program.spawn(exe, {"-autorun"}, environment(), dir / "vardex.log"));

    // Before the trigger runs, the rule does not hold: the victim lives on.
    std::this_thread::sleep_for(1500ms);
    ASSERT_FALSE(program.ended()) << readFile(dir / "vardex.log");
    EXPECT_FALSE(victimProcess.ended());
    EXPECT_FALSE(fs::exists(started));

    Child triggerProcess;
    ASSERT_TRUE(triggerProcess.spawn(trigger, {"60"}, environment()));
    ASSERT_TRUE(waitFor([&] { return victimProcess.ended(); }, 15000ms, 50ms))
        << readFile(dir / "vardex.log");
    EXPECT_TRUE(WIFSIGNALED(victimProcess.status()));
    EXPECT_EQ(WTERMSIG(victimProcess.status()), SIGKILL);
    ASSERT_TRUE(waitFor([&] { return fs::exists(started); }, 15000ms, 50ms));
    EXPECT_FALSE(program.ended());

    // Monitoring never writes the configuration file.
    EXPECT_EQ(readFile(configPath), configBefore);
}

TEST_F(EndToEnd, ARuleFiresAsSoonAsItsProcessStartsNotAtTheNextTick) {
    const fs::path trigger = sleeper("vdxsoon");
    const fs::path victim = sleeper("vdxsoonvictim");
    TaskTable table;
    Task task;
    task.enabled = true;
    task.conditions = {Condition{ConditionJoin::Or, "vdxsoon", ProcessPresence::Exists, ""}};
    task.actions = {Action{"vdxsoonvictim", "", ActionKind::End, ""}};
    table.append(task);
    // A tick a minute: only the process events can make the rule fire within the test's time.
    writeConfig(table, 60000);

    Child victimProcess;
    ASSERT_TRUE(victimProcess.spawn(victim, {"60"}, environment()));
    Child program;
    ASSERT_TRUE(program.spawn(exe, {"-autorun"}, environment(), dir / "vardex.log"));
    std::this_thread::sleep_for(1500ms);
    ASSERT_FALSE(program.ended()) << readFile(dir / "vardex.log");
    EXPECT_FALSE(victimProcess.ended());

    Child triggerProcess;
    ASSERT_TRUE(triggerProcess.spawn(trigger, {"60"}, environment()));
    EXPECT_TRUE(waitFor([&] { return victimProcess.ended(); }, 10000ms, 20ms))
        << readFile(dir / "vardex.log");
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
        const fs::path output = dir / "out.txt";
        EXPECT_EQ(runToEnd({c.option}, false, output), 0) << c.option;
        const std::string text = readFile(output);
        EXPECT_NE(text.find(c.printed), std::string::npos) << text;
    }
}

TEST_F(EndToEnd, ALaterStartHandsOverToTheRunningProgram) {
    writeConfig(TaskTable{}, 5000);
    Child program;
    ASSERT_TRUE(program.spawn(exe, {"-autorun"}, environment(), dir / "vardex.log"));
    std::this_thread::sleep_for(1500ms);
    ASSERT_FALSE(program.ended()) << readFile(dir / "vardex.log");

    // A hidden second start on the same configuration leaves at once and changes nothing; a
    // plain one asks the running program to show its window, then leaves.
    EXPECT_EQ(runToEnd({"-autorun"}, true, dir / "second.log"), 0) << readFile(dir / "second.log");
    EXPECT_EQ(runToEnd({}, true, dir / "third.log"), 0) << readFile(dir / "third.log");
    EXPECT_FALSE(program.ended());
}

TEST_F(EndToEnd, AProgramThatWasKilledLeavesNoClaimBehind) {
    writeConfig(TaskTable{}, 5000);
    {
        Child first;
        ASSERT_TRUE(first.spawn(exe, {"-autorun"}, environment(), dir / "first.log"));
        std::this_thread::sleep_for(1500ms);
        ASSERT_FALSE(first.ended());
        kill(first.pid(), SIGKILL);
        ASSERT_TRUE(waitFor([&] { return first.ended(); }, 5000ms, 50ms));
    }
    Child next;
    ASSERT_TRUE(next.spawn(exe, {"-autorun"}, environment(), dir / "next.log"));
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(next.ended()) << readFile(dir / "next.log");
}

}  // namespace
}  // namespace vardex::testing
