/*
 * Checks three parts of the command-line layer, each over a table of cases. `readCommandLine`
 * turns an argument list into a request and a start-hidden flag. `needsOffscreenPlatform` decides
 * from an environment lookup and the arguments whether to run without a display. The usage and
 * version texts are checked for the flags they name. Each failure prints its inputs, so the case
 * that failed can be found.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace vardex {
namespace {

TEST(CommandLineTest, AnyArgumentStartsHiddenExceptHelpAndVersion) {
    using Request = CommandLine::Request;
    struct Case {
        std::vector<std::string> arguments;
        Request request;
        bool hidden;
    };
    // Any argument, even an empty string, starts hidden. Only exact double-dash flags are
    // requests, so "-help" and "-status" just run. When two flags are given, --help outranks
    // --version and --version outranks --status in these cases.
    const Case cases[] = {
        {{}, Request::Run, false},
        {{"-autorun"}, Request::Run, true},
        {{"whatever it says"}, Request::Run, true},
        {{""}, Request::Run, true},
        {{"-autorun", "x"}, Request::Run, true},
        {{"--help"}, Request::Help, true},
        {{"-autorun", "--help"}, Request::Help, true},
        {{"--version"}, Request::Version, true},
        {{"--version", "--help"}, Request::Help, true},
        {{"--status"}, Request::Status, true},
        {{"--status", "--version"}, Request::Version, true},
        {{"-status"}, Request::Run, true},
        {{"-help"}, Request::Run, true},
    };
    for (const Case& c : cases) {
        const CommandLine line = readCommandLine(c.arguments);
        EXPECT_EQ(line.request, c.request) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(line.startHidden, c.hidden) << ::testing::PrintToString(c.arguments);
    }
}

TEST(CommandLineTest, HelpAndVersionTexts) {
    EXPECT_NE(usageText("vardex").find("Usage: vardex"), std::string::npos);
    EXPECT_NE(usageText("vardex").find("--version"), std::string::npos);
    EXPECT_NE(usageText("vardex").find("--status"), std::string::npos);
    // `rfind` with position 0 can only match at the start, so a result of 0 means the text begins
    // with the prefix.
    EXPECT_EQ(versionText().rfind("vardex 2.2", 0), 0u);
}

TEST(OffscreenPlatformTest, OnlyWithoutAnyDisplayAndWithoutAChosenPlatform) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::vector<std::string> arguments;
        bool offscreen;
    };
    // Offscreen holds only when both display variables are unset or empty, no platform is chosen
    // through QT_QPA_PLATFORM or "-platform", and any other argument, such as -autorun, leaves the
    // answer unchanged.
    const Case cases[] = {
        {{}, {}, true},
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, {}, true},
        {{{"DISPLAY", ":0"}}, {}, false},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, {}, false},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, {}, false},
        {{{"QT_QPA_PLATFORM", "xcb"}}, {}, false},
        {{}, {"-platform", "vnc"}, false},
        {{}, {"-autorun"}, true},
    };
    for (const Case& c : cases) {
        // A name that is absent gives an empty string, so an unset variable and an empty one look
        // alike to the function.
        const auto environment = [&](const char* name) {
            const auto it = c.environment.find(name);
            return it == c.environment.end() ? std::string() : it->second;
        };
        EXPECT_EQ(needsOffscreenPlatform(environment, c.arguments), c.offscreen)
            << ::testing::PrintToString(c.environment) << ::testing::PrintToString(c.arguments);
    }
}

}  // namespace
}  // namespace vardex
