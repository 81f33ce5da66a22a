#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Runs one console command line through the command interpreter, hidden, and hands back what it
// wrote to standard output and standard error as one text.
//
// How the user interface calls it (on its own thread):
//
//     std::string out = vardex::runConsoleCommand(
//         "some command", [] { QCoreApplication::processEvents(); });
//
// The pump is called on every pass of the wait (about every millisecond), so the window repaints
// and answers clicks while the command runs. Handlers that run inside the pump may start another
// command; that nested run finishes before the outer one goes on. Guard state that such handlers
// share (a busy flag, a QPointer to a window that may close meanwhile).
namespace vardex {

using EventPump = std::function<void()>;

// A command that has not ended by then is killed together with everything it started (its
// process group), and the output read so far is returned. Generous on purpose: the commands this
// program runs end within seconds; the limit only keeps a hung command from freezing the caller.
inline constexpr std::chrono::milliseconds kDefaultCommandTimeLimit{60000};

struct ConsoleRunSettings {
    // The command interpreter's program; empty: the system's own. Started as
    // `interpreter -c commandLine` (/bin/sh by default), on Windows as `cmd.exe /c commandLine`
    // (the system folder's cmd.exe by default).
    std::string interpreter;
    std::chrono::milliseconds timeLimit = kDefaultCommandTimeLimit;
};

// What one run gave.
struct ConsoleResult {
    // What runConsoleCommand returns.
    std::string output;
    // The interpreter's exit code, which is the command's. None when the interpreter could not be
    // started, was ended by a signal or was killed at the time limit.
    std::optional<int> exitCode;
};

// Blocks until the command has ended and everything it wrote before its end has been read,
// calling `pumpEvents` (when given) between looks at the output. The command line is passed on
// unchanged; no quoting is added. Empty when the command wrote nothing or the interpreter could
// not be started. Each chunk of output is cut at its first zero byte (see appendOutputChunk).
// On Windows the output comes from the console's code page as UTF-8, and the calling thread's
// window messages are dispatched while it waits (by `pumpEvents` when given, else by the runner).
std::string runConsoleCommand(std::string_view commandLine, const EventPump& pumpEvents = {},
                              const ConsoleRunSettings& settings = {});
// The same run, with the exit code: programs tell success by it whatever language they print in.
ConsoleResult runConsoleCommandForResult(std::string_view commandLine,
                                         const EventPump& pumpEvents = {},
                                         const ConsoleRunSettings& settings = {});

// Appends one chunk as read from the pipe, up to its first zero byte. Console output is text; a
// zero byte ends the text of that read, later reads are appended as usual.
void appendOutputChunk(std::string& output, std::string_view chunk);

// Windows pieces, kept here as plain logic so that the Windows runner can share them.
//
// The system family from the platform id that GetVersionExA reports: 3 for the NT family
// (platform id 2), 2 for Windows 9x (1), 1 for Win32s (0), 0 for anything else.
int osFamilyFromPlatformId(long platformId);

// The interpreter prefix put before the command line on Windows: "cmd.exe /c " on the NT family
// (osFamily above 2), "command.com /c " otherwise. Both end with one blank.
std::string_view interpreterPrefix(int osFamily);

}  // namespace vardex
