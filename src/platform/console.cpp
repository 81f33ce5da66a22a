#include "platform/console.h"

namespace vardex {

std::string runConsoleCommand(std::string_view commandLine, const EventPump& pumpEvents,
                              const ConsoleRunSettings& settings) {
    return runConsoleCommandForResult(commandLine, pumpEvents, settings).output;
}

void appendOutputChunk(std::string& output, std::string_view chunk) {
    output.append(chunk.substr(0, chunk.find('\0')));
}

int osFamilyFromPlatformId(long platformId) {
    switch (platformId) {
        case 2:
            return 3;
        case 1:
            return 2;
        case 0:
            return 1;
        default:
            return 0;
    }
}

std::string_view interpreterPrefix(int osFamily) {
    return osFamily > 2 ? "cmd.exe /c " : "command.com /c ";
}

}  // namespace vardex
