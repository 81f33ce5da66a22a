// What every build of the program does, with a window or without, on every platform.
#include <regex>
#include <thread>

#include "e2e_fixture.h"
#include "vardex/build_config.h"

namespace vardex::testing {
namespace {

TEST_F(EndToEnd, RuleEndsAndStartsItsTargetsWhenTheTriggerRuns) {
    const fs::path trigger = sleeper("vdxtrig");
    const fs::path victim = sleeper("vdxvict");
    // The started program's own folder is its working folder, also one whose name has blanks
    // and is not ASCII.
    const fs::path startFolder = dir / pathFromUtf8("start here 中文");
    fs::create_directories(startFolder);
    const fs::path starter = sleeper("vdxstrt", startFolder);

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
    ASSERT_FALSE(program.ended()) << printed(dir / "vardex.log");
    EXPECT_FALSE(victimProcess.ended());
    EXPECT_EQ(startedIn(starter), fs::path());

    Child triggerProcess;
    ASSERT_TRUE(triggerProcess.spawn(trigger, {}, environment()));
    ASSERT_TRUE(waitFor([&] { return victimProcess.ended(); }, 15000ms, 50ms))
        << printed(dir / "vardex.log");
    EXPECT_TRUE(victimProcess.endedByTheProgram());
    ASSERT_TRUE(waitFor([&] { return !startedIn(starter).empty(); }, 15000ms, 50ms))
        << printed(dir / "vardex.log");
    EXPECT_EQ(startedIn(starter) / "", startFolder / "");
    EXPECT_FALSE(program.ended()) << printed(dir / "vardex.log");

    // Monitoring never writes the configuration file.
    EXPECT_EQ(readFile(configPath), configBefore);
}

TEST_F(EndToEnd, ARuleFiresAsSoonAsItsProcessStartsNotAtTheNextTick) {
    if (kTargetSystem == TargetSystem::Windows) {
        GTEST_SKIP() << "Windows has no process events here: rules fire at the tick";
    }
    const fs::path trigger = sleeper("vdxsoon");
    const fs::path victim = sleeper("vdxsoonv");
    TaskTable table;
    Task task;
    task.enabled = true;
    task.conditions = {
        Condition{ConditionJoin::Or, trigger.filename().string(), ProcessPresence::Exists, ""}};
    task.actions = {Action{victim.filename().string(), "", ActionKind::End, ""}};
    table.append(task);
    // A tick a minute: only the process events can make the rule fire within the test's time.
    writeConfig(table, 60000);

    Child victimProcess;
    ASSERT_TRUE(victimProcess.spawn(victim, {}, environment()));
    Child program;
    ASSERT_TRUE(program.spawn(exe, {"-autorun"}, environment(), dir / "vardex.log"));
    std::this_thread::sleep_for(1500ms);
    ASSERT_FALSE(program.ended()) << readFile(dir / "vardex.log");
    EXPECT_FALSE(victimProcess.ended());

    Child triggerProcess;
    ASSERT_TRUE(triggerProcess.spawn(trigger, {}, environment()));
    EXPECT_TRUE(waitFor([&] { return victimProcess.ended(); }, 10000ms, 20ms))
        << readFile(dir / "vardex.log");
}

TEST_F(EndToEnd, StatusShowsTheRulesAndWhatTheyDidWhileTheProgramRuns) {
    // Names of its own: the rules of a test running beside it must not see these processes.
    const fs::path trigger = sleeper("vdxstrig");
    const fs::path victim = sleeper("vdxsvict");
    const std::string triggerName = utf8Of(trigger.filename());
    const std::string victimName = utf8Of(victim.filename());
    TaskTable table;
    Task task;
    task.enabled = true;
    task.conditions = {Condition{ConditionJoin::Or, triggerName, ProcessPresence::Exists, ""}};
    task.actions = {Action{victimName, "", ActionKind::End, ""}};
    table.append(task);
    writeConfig(table, 100);

    Child victimProcess;
    ASSERT_TRUE(victimProcess.spawn(victim, {}, environment()));
    Child program;
    ASSERT_TRUE(program.spawn(exe, {"-autorun"}, environment(), dir / "vardex.log"));
    std::this_thread::sleep_for(1000ms);
    ASSERT_FALSE(program.ended()) << printed(dir / "vardex.log");
    Child triggerProcess;
    ASSERT_TRUE(triggerProcess.spawn(trigger, {}, environment()));
    ASSERT_TRUE(waitFor([&] { return victimProcess.ended(); }, 15000ms, 50ms))
        << printed(dir / "vardex.log");
    // A few more looks: the next one finds no victim to end, which must not hide the end.
    std::this_thread::sleep_for(500ms);

    const fs::path output = dir / "status.txt";
    ASSERT_EQ(runToEnd({"--status"}, false, output), 0) << printed(output);
    const std::string status = printed(output);
    EXPECT_NE(status.find("任务1\t启用\t上次执行："), std::string::npos) << status;
    EXPECT_NE(status.find("\n\t当\t" + triggerName + "\t存在\t√ 条件满足！\n"), std::string::npos)
        << status;
    EXPECT_NE(status.find("\n\t结束\t" + victimName + "\t-\t其他：目标进程不存在，无法操作\n"),
              std::string::npos)
        << status;
    // The history, newest first: the end, after the conditions that made it.
    const std::size_t heading = status.find("\n活动记录\n");
    ASSERT_NE(heading, std::string::npos) << status;
    const std::string history = status.substr(heading + std::string("\n活动记录\n").size());
    const std::regex lines("\\d+年\\d+月\\d+日[^\\t]*\\t1\\t结束\\t" + victimName +
                           "\\t成功：启动结束成功！\\n"
                           "\\d+年\\d+月\\d+日[^\\t]*\\t1\\t当\\t" +
                           triggerName + " 存在\\t√ 条件满足！\\n");
    EXPECT_TRUE(std::regex_match(history, lines)) << history;

    // With the program gone, nobody answers: one line, and the exit status says so.
    program.stop();
    ASSERT_TRUE(program.ended());
    EXPECT_EQ(runToEnd({"--status"}, false, output), 1);
    EXPECT_EQ(printed(output),
              "vardex: no running program answers for " + utf8Of(configPath) + "\n");
}

TEST_F(EndToEnd, AFirstStartWritesTheSampleBesideTheProgram) {
    Child program;
    ASSERT_TRUE(program.spawn(exe, {"-autorun"}, environment(), dir / "vardex.log"));
    EXPECT_TRUE(waitFor([&] { return readFile(configPath) == sampleConfig(); }, 10000ms))
        << printed(dir / "vardex.log");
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
        const fs::path output = dir / "out.txt";
        EXPECT_EQ(runToEnd({c.option}, false, output), 0) << c.option;
        const std::string text = printed(output);
        EXPECT_NE(text.find(c.printed), std::string::npos) << text;
    }
}

TEST_F(EndToEnd, ALaterStartHandsOverToTheRunningProgram) {
    writeConfig(TaskTable{}, 5000);
    Child program;
    ASSERT_TRUE(program.spawn(exe, {"-autorun"}, environment(), dir / "vardex.log"));
    std::this_thread::sleep_for(1500ms);
    ASSERT_FALSE(program.ended()) << printed(dir / "vardex.log");

    // A hidden second start on the same configuration leaves at once and changes nothing; a
    // plain one asks the running program to show its window, then leaves.
    EXPECT_EQ(runToEnd({"-autorun"}, true, dir / "second.log"), 0) << printed(dir / "second.log");
    EXPECT_EQ(runToEnd({}, true, dir / "third.log"), 0) << printed(dir / "third.log");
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
    EXPECT_FALSE(next.ended()) << printed(dir / "next.log");
}

}  // namespace
}  // namespace vardex::testing
