/*
 * Attaches the program to the console of its parent and points stdout and stderr at it. Only a
 * stream that has no handle of its own is reopened, so output redirected to a file or a pipe stays
 * there.
 */
#include "ui_win32/parent_console.h"

#include <windows.h>

#include <cstdio>

namespace vardex::win32 {

namespace {

bool hasStream(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

void printToParentConsole() {
    const bool output = hasStream(STD_OUTPUT_HANDLE);
    const bool error = hasStream(STD_ERROR_HANDLE);
    // With both streams already present, no console is attached.
    if (output && error) {
        return;
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;
    }
    // The texts are UTF-8 inside the program.
    SetConsoleOutputCP(CP_UTF8);
    FILE* ignored = nullptr;
    if (!output) {
        // CONOUT$ is the attached console's output, so whatever is printed to the stream from here
        // on shows in the parent's window.
        ignored = std::freopen("CONOUT$", "w", stdout);
    }
    if (!error) {
        ignored = std::freopen("CONOUT$", "w", stderr);
    }
    static_cast<void>(ignored);
}

}  // namespace vardex::win32
