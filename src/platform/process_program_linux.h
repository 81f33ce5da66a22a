#pragma once

#include <string>
#include <string_view>

// Private to the Linux files of this folder: what a process is called, and which program file
// bears that name. The kernel keeps only the first 15 bytes of a name, and its executable is, for
// a script, the interpreter and, for a Windows program under Wine, Wine's loader; the process's
// arguments tell the rest. `dirFd` is a descriptor of the process's /proc/PID folder.
namespace vardex {

// The whole name of a process whose kernel name `comm` was cut at 15 bytes: the base name of
// argv[0] (split at both separators, so that programs under Wine show as "game.exe"), of the
// script that an interpreter runs, or of the executable, whichever first begins with those
// bytes; `comm` when none does.
std::string wholeProcessName(int dirFd, std::string_view comm);

// The full path of the program file that bears the process's name (`comm`, as the kernel has
// it): the executable when it bears it; else argv[0] or the script that an interpreter runs,
// relative ones taken from the process's working folder, and Windows paths through the drives of
// the process's Wine prefix. Only a regular file that exists counts; empty when there is none.
std::string programPathOf(int dirFd, std::string_view comm);

// The file that a Windows path such as "C:\Games\game.exe" names under a Wine prefix: the drive
// through the prefix's link "dosdevices/c:", Z: without such a link the root folder, as Wine sets
// it up. Windows ignores letter case in paths, so a part that matches no file exactly matches one
// that differs in letter case only. Empty when it names no regular file.
std::string unixPathOfWindowsPath(std::string_view windowsPath, const std::string& winePrefix);

}  // namespace vardex
