// Starting a program with the rights the user has without elevation. An elevated program cannot
// simply drop its rights for a child; what it can do is start the child with the token of the
// desktop shell, which the system gave the user at logon without elevation. CreateProcessWithTokenW
// takes such a token and says whether the program itself started (the shell's own "open" would
// only say that a request was passed on).

#include <windows.h>

#include "platform/error_win.h"
#include "platform/handle_win.h"
#include "platform/process_win.h"
#include "platform/report.h"
#include "platform/text_win.h"

namespace vardex::win {

DWORD desktopShellProcessId() {
    HWND shell = ::GetShellWindow();
    if (shell == nullptr) {
        // Shells that set no shell window still own the taskbar.
        shell = ::FindWindowW(L"Shell_TrayWnd", nullptr);
    }
    DWORD processId = 0;
    if (shell != nullptr) {
        ::GetWindowThreadProcessId(shell, &processId);
    }
    return processId;
}

DWORD startWithTokenOf(DWORD processId, const StartRequest& request) {
    const std::string what =
        "cannot start " + narrow(request.application) + " with the user's rights";
    UniqueHandle shell(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!shell) {
        reportFailure(what + " (the desktop shell cannot be opened)", lastSystemError());
        return 0;
    }
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(shell.get(), TOKEN_DUPLICATE, &raw)) {
        reportFailure(what + " (the desktop shell's token cannot be read)", lastSystemError());
        return 0;
    }
    UniqueHandle shellToken(raw);
    raw = nullptr;
    if (!::DuplicateTokenEx(shellToken.get(),
                            TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY |
                                TOKEN_ADJUST_DEFAULT | TOKEN_ADJUST_SESSIONID,
                            nullptr, SecurityImpersonation, TokenPrimary, &raw)) {
        reportFailure(what, lastSystemError());
        return 0;
    }
    UniqueHandle token(raw);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::wstring commandLine = request.commandLine;  // the call may write into it
    // No environment block: the program gets its user's own, not this elevated program's.
    if (!::CreateProcessWithTokenW(token.get(), 0, request.application.c_str(), commandLine.data(),
                                   CREATE_NEW_PROCESS_GROUP, nullptr,
                                   request.workDir.empty() ? nullptr : request.workDir.c_str(),
                                   &startup, &info)) {
        reportFailure(what, lastSystemError());
        return 0;
    }
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return info.dwProcessId;
}

}  // namespace vardex::win
