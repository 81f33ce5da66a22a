#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vardex {

// What the command line asks for. Any argument at all starts the program hidden (the logon
// entry passes "-autorun"); --help, --version and --status print and end, as every command does.
struct CommandLine {
    enum class Request { Run, Help, Version, Status };
    Request request = Request::Run;
    bool startHidden = false;
};

// `arguments` without the program's own path.
CommandLine readCommandLine(const std::vector<std::string>& arguments);

std::string usageText(const std::string& programName);
std::string versionText();

// True when no display server can be reached and Qt was not told which platform to use: the
// program then runs on Qt's offscreen platform instead of failing to start.
bool needsOffscreenPlatform(const std::function<std::string(const char*)>& environment,
                            const std::vector<std::string>& arguments);
// What the program built without a window says once on standard error, so that whoever started
// it knows that it runs and on which rules.
std::string noWindowNotice(const std::string& configPath);

inline constexpr const char* kNoDisplayNotice =
    "vardex: no display (DISPLAY and WAYLAND_DISPLAY are unset); running hidden, monitoring "
    "continues";

}  // namespace vardex
