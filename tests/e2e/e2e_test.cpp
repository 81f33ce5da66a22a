// What every build of the program does, with a window or without.
#include <cstring>
#include <fstream>
#include <regex>
#include <thread>

#include "e2e_fixture.h"
#include "vardex/build_config.h"

namespace vardex::testing {
namespace {

TEST_F(EndToEnd, RuleEndsAndStartsItsTargetsWhenTheTriggerRuns) {
    const fs::path trigger = sleeper("vdxtrig");
    const fs::path victim = sleeper("vdxvict");
    const fs::path started = dir / "started.txt";
    const fs::path starter = dir / unique("vdxstrt");
    ASSERT_TRUE(writeFile(starter, "#!/bin/sh\necho started > '" + started.string() + "'\n"));
    fs::permissions(starter, fs::perms::owner_all);

    TaskTable table;
    Task task;
    task.enabled = true;
    task.conditions = {
        Condition{ConditionJoin::Or, trigger.filename().string(), ProcessPresence::Exists, ""}};
    task.actions = {
        Action{victim.filename().string(), "", ActionKind::End, ""},
        Action{starter.filename().string(), dir.path().string(), ActionKind::Start, ""}};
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

TEST_F(EndToEnd, StatusShowsTheRulesAndWhatTheyDidWhileTheProgramRuns) {
    // Names of its own: the rules of a test running beside it must not see these processes.
    const fs::path trigger = sleeper("vdxstrig");
    const fs::path victim = sleeper("vdxsvict");
    const std::string triggerName = trigger.filename().string();
    const std::string victimName = victim.filename().string();
    TaskTable table;
    Task task;
    task.enabled = true;
    task.conditions = {Condition{ConditionJoin::Or, triggerName, ProcessPresence::Exists, ""}};
    task.actions = {Action{victimName, "", ActionKind::End, ""}};
    table.append(task);
    writeConfig(table, 100);

    Child victimProcess;
    ASSERT_TRUE(victimProcess.spawn(victim, {"60"}, environment()));
    Child program;
    ASSERT_TRUE(program.spawn(exe, {"-autorun"}, environment(), dir / "vardex.log"));
    std::this_thread::sleep_for(1000ms);
    ASSERT_FALSE(program.ended()) << readFile(dir / "vardex.log");
    Child triggerProcess;
    ASSERT_TRUE(triggerProcess.spawn(trigger, {"60"}, environment()));
    ASSERT_TRUE(waitFor([&] { return victimProcess.ended(); }, 15000ms, 50ms))
        << readFile(dir / "vardex.log");
    // A few more looks: the next one finds no victim to end, which must not hide the end.
    std::this_thread::sleep_for(500ms);

    const fs::path output = dir / "status.txt";
    ASSERT_EQ(runToEnd({"--status"}, false, output), 0) << readFile(output);
    const std::string status = readFile(output);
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
    const int ended = runToEnd({"--status"}, false, output);
    EXPECT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 1) << ended;
    EXPECT_EQ(readFile(output),
              "vardex: no running program answers for " + configPath.string() + "\n");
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

TEST_F(EndToEnd, ARequestToEndEndsTheProgramCleanly) {
    // The session manager sends SIGTERM at logout, a terminal SIGINT on Ctrl+C and SIGHUP when it
    // goes: the program ends normally and leaves neither its claim nor its channel behind.
    writeConfig(TaskTable{}, 5000);
    const auto channelFiles = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("vardex-")) {
                names.push_back(name);
            }
        }
        return names;
    };
    // With its window shown too: the request ends the program without the question that a
    // close of the window asks.
    struct Case {
        int signal;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {{SIGTERM, {"-autorun"}}, {SIGINT, {"-autorun"}}, {SIGHUP, {"-autorun"}},
                          {SIGTERM, {}},           {SIGINT, {}},           {SIGHUP, {}}};
    for (const auto& [signal, arguments] : cases) {
        SCOPED_TRACE(std::string(strsignal(signal)) + (arguments.empty() ? ", shown" : ", hidden"));
        Child program;
        ASSERT_TRUE(program.spawn(exe, arguments, environment(), dir / "vardex.log"));
        ASSERT_TRUE(waitFor([&] { return channelFiles().size() == 2; }, 10000ms, 20ms))
            << readFile(dir / "vardex.log");
        std::this_thread::sleep_for(500ms);  // well into its event loop
        kill(program.pid(), signal);
        ASSERT_TRUE(waitFor([&] { return program.ended(); }, 10000ms, 20ms));
        EXPECT_TRUE(WIFEXITED(program.status()))
            << "ended by signal " << WTERMSIG(program.status());
        EXPECT_EQ(WEXITSTATUS(program.status()), 0);
        EXPECT_EQ(channelFiles(), std::vector<std::string>{});

        // The next start claims the rules at once.
        Child next;
        ASSERT_TRUE(next.spawn(exe, {"-autorun"}, environment(), dir / "next.log"));
        EXPECT_TRUE(waitFor([&] { return channelFiles().size() == 2; }, 10000ms, 20ms))
            << readFile(dir / "next.log");
        EXPECT_FALSE(next.ended()) << readFile(dir / "next.log");
    }
}

}  // namespace
}  // namespace vardex::testing
