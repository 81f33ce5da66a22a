#pragma once

// Private to the Windows files of this folder: the parts of the process platform that the tests
// reach directly.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace vardex::win {

// A program to start: the program's path, the whole command line (the path quoted, so that a
// path with blanks stays one argument) and the working folder (empty: the tool's own).
struct StartRequest {
    std::wstring application;
    std::wstring commandLine;
    std::wstring workDir;
};
StartRequest startRequestFor(const std::string& path, const std::string& workDir);

// A module path as Tool Help reports it, in the form a user can start: "\SystemRoot" at its
// start is replaced by the value of SystemRoot (dropped when that is unset), a "\??\" prefix is
// dropped, anything else is kept.
std::string rewriteModulePath(std::string_view raw, std::optional<std::string_view> systemRoot);

// The desktop shell's process in this session: the owner of the shell window, else of the
// taskbar. 0 when no shell runs (before the user's desktop has started, or without a display).
DWORD desktopShellProcessId();

// Starts the program with the token of the process `processId` (the desktop shell), in the
// environment of that token's user. The new process's identifier, 0 when it was not started
// (the reason on standard error).
DWORD startWithTokenOf(DWORD processId, const StartRequest& request);

}  // namespace vardex::win
