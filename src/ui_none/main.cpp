// The program vardex without any window: loads the rules and runs them on the configured period
// until it is ended.

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "core/config_file.h"
#include "core/task.h"
#include "monitor/engine.h"
#include "platform/files.h"

int main(int argc, char** argv) {
    using namespace vardex;

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const CommandLine commandLine = readCommandLine(arguments);
    if (commandLine.request == CommandLine::Request::Help) {
        std::fputs(usageText("vardex").c_str(), stdout);
        return 0;
    }
    if (commandLine.request == CommandLine::Request::Version) {
        std::fputs(versionText().c_str(), stdout);
        return 0;
    }

    ConfigFile config = ConfigFile::forExecutable(executablePath());
    TaskTable table;
    std::int32_t interval = 0;
    table.setSaveHook([&] { config.saveConfig(table, interval); });
    MonitorEngine engine(table);
    config.loadConfig(table, interval);
    for (;;) {
        engine.cycle.timerTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(interval > 0 ? interval : 5000));
    }
}
