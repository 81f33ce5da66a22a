// What the program with its Qt window does beyond every build: it runs without a display, and a
// later start hands over to the program that runs.
#include <thread>

#include "e2e_fixture.h"

namespace vardex::testing {
namespace {

TEST_F(EndToEnd, WithoutADisplayItRunsHiddenAndSaysSo) {
    writeConfig(TaskTable{}, 5000);
    Child program;
    ASSERT_TRUE(program.spawn(exe, {}, environment(false), dir / "vardex.log"));
    std::this_thread::sleep_for(2000ms);
    ASSERT_FALSE(program.ended()) << readFile(dir / "vardex.log");
    program.stop();
    // One line, and nothing else on the way.
    EXPECT_EQ(readFile(dir / "vardex.log"),
              "vardex: no display (DISPLAY and WAYLAND_DISPLAY are unset); running hidden, "
              "monitoring continues\n");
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
