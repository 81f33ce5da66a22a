#pragma once

#include <windows.h>

#include <functional>

namespace vardex::win32 {

// One message of the thread, with the keyboard's way through a window's controls (Tab, the
// arrows, Enter and Escape as IDOK and IDCANCEL) for the program's windows. False on WM_QUIT,
// which it leaves for the caller.
bool pumpOneMessage(MSG& message);

// The loop of a modal window: runs the thread's messages until `done` says so. A WM_QUIT that
// arrives meanwhile ends it and is posted again for the loop outside.
void runModalLoop(const std::function<bool()>& done);

// Lets every message that waits be handled, without waiting for more; a WM_QUIT is posted
// again.
void pumpPendingMessages();

}  // namespace vardex::win32
