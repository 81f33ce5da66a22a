// What the program built without a window does beyond every build.
#include <thread>

#include "e2e_fixture.h"

namespace vardex::testing {
namespace {

TEST_F(EndToEnd, WithoutAWindowItRunsAndSaysSoOnce) {
    writeConfig(TaskTable{}, 5000);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"-autorun"}}) {
        Child program;
        ASSERT_TRUE(program.spawn(exe, arguments, environment(false), dir / "vardex.log"));
        std::this_thread::sleep_for(1000ms);
        ASSERT_FALSE(program.ended()) << printed(dir / "vardex.log");
        program.stop();
        EXPECT_EQ(printed(dir / "vardex.log"),
                  "vardex: built without a window; running the rules in " + utf8Of(configPath) +
                      " until ended\n");
    }
}

}  // namespace
}  // namespace vardex::testing
