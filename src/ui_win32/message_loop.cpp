/*
 * Pumps the thread's messages. Key messages for a window whose top-level ancestor has
 * WS_EX_CONTROLPARENT go through IsDialogMessageW, and every other message is translated and
 * dispatched. pumpOneMessage waits for one message, runModalLoop repeats it until its predicate
 * holds, and pumpPendingMessages drains the queue without waiting. Both loops post again any
 * WM_QUIT they take, so the outer loop still ends.
 */
#include "ui_win32/message_loop.h"

namespace vardex::win32 {

namespace {

// The program's windows have this extended style; a message box or a menu handles its own keys.
bool takesDialogKeys(const MSG& message) {
    if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST) {
        return false;
    }
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    if (root == nullptr || (GetWindowLongPtrW(root, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) == 0) {
        return false;
    }
    return IsDialogMessageW(root, const_cast<MSG*>(&message)) != FALSE;
}

void dispatch(MSG& message) {
    if (!takesDialogKeys(message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace

bool pumpOneMessage(MSG& message) {
    // GetMessageW gives 0 on WM_QUIT and -1 on failure, and either one ends the pump.
    if (GetMessageW(&message, nullptr, 0, 0) <= 0) {
        return false;
    }
    dispatch(message);
    return true;
}

void runModalLoop(const std::function<bool()>& done) {
    MSG message{};
    while (!done()) {
        if (!pumpOneMessage(message)) {
            // `done` is checked before each message, so a predicate that is already true returns
            // without pumping at all.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
    }
}

void pumpPendingMessages() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        dispatch(message);
    }
}

}  // namespace vardex::win32
