// What the program with its Qt window does beyond every build: it runs without a display.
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

}  // namespace
}  // namespace vardex::testing
