#pragma once

#include <string>
#include <string_view>

// Private to the Linux files of this folder: what a process is called. The kernel keeps only the
// first 15 bytes of a name, and its executable is, for a script, the interpreter and, for a
// Windows program under Wine, Wine's loader; the process's arguments tell the rest. `dirFd` is a
// descriptor of the process's /proc/PID folder.
namespace vardex {

// The whole name of a process whose kernel name `comm` was cut at 15 bytes: the base name of
// argv[0] (split at both separators, so that programs under Wine show as "game.exe"), of the
// script that an interpreter runs, or of the executable, whichever first begins with those
// bytes; `comm` when none does.
std::string wholeProcessName(int dirFd, std::string_view comm);

}  // namespace vardex
