/*
 * Reads the command line and builds the texts the program prints. The request is picked by exact
 * match from the arguments. Separately, any argument at all makes the program start hidden.
 * `needsOffscreenPlatform` decides from the environment and the arguments whether Qt has no
 * display to open.
 */
#include "app/command_line.h"

#include <algorithm>

#include "vardex/build_config.h"

namespace vardex {

CommandLine readCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    const auto has = [&](const char* option) {
        return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
    };
    // When several options are given, --help wins over --version, and --version wins over
    // --status. An argument must match exactly, so "--help=1" asks for nothing.
    if (has("--help")) {
        line.request = CommandLine::Request::Help;
    } else if (has("--version")) {
        line.request = CommandLine::Request::Version;
    } else if (has("--status")) {
        line.request = CommandLine::Request::Status;
    }
    // Any argument counts here, including the printing options and unknown ones.
    line.startHidden = !arguments.empty();
    return line;
}

std::string usageText(const std::string& programName) {
    return "Usage: " + programName +
           " [ARGUMENT]...\n"
           "Watches the running processes and ends or starts programs by the rules kept in its\n"
           "configuration file: $XDG_CONFIG_HOME/vardex/vardex.config (~/.config/vardex/ by\n"
           "default) for an installed program, vardex.config beside the executable for a copy\n"
           "that runs from a folder it can write.\n"
           "\n"
           "Without arguments the main window opens. With any argument (the logon entry passes\n"
           "-autorun) the program starts hidden, with only its notification-area icon.\n"
           "Starting it again while it runs shows the running program's window.\n"
           "\n"
           "  --status   print the running program's rules with their outcome and its recent\n"
           "             history, and exit (1 when no program runs on this configuration)\n"
           "  --help     print this help and exit\n"
           "  --version  print the version and exit\n";
}

std::string versionText() {
    return "vardex " + std::string(kVersion) + "\n";
}

std::string noWindowNotice(const std::string& configPath) {
    return "vardex: built without a window; running the rules in " + configPath + " until ended";
}

// An explicit choice comes first: a set QT_QPA_PLATFORM or Qt's own "-platform" argument leaves
// the decision to Qt. Otherwise the offscreen platform is needed only when both display variables
// come back empty. An empty result counts the same as an unset variable.
bool needsOffscreenPlatform(const std::function<std::string(const char*)>& environment,
                            const std::vector<std::string>& arguments) {
    if (!environment("QT_QPA_PLATFORM").empty()) {
        return false;
    }
    if (std::find(arguments.begin(), arguments.end(), "-platform") != arguments.end()) {
        return false;
    }
    return environment("DISPLAY").empty() && environment("WAYLAND_DISPLAY").empty();
}

}  // namespace vardex
