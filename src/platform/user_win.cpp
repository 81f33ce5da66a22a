#include <windows.h>

#include "platform/error_win.h"
#include "platform/handle_win.h"
#include "platform/report.h"
#include "platform/text_win.h"
#include "platform/user.h"

namespace vardex {

std::string currentUserName() {
    wchar_t name[257];  // UNLEN + 1
    DWORD size = sizeof name / sizeof name[0];
    if (!::GetUserNameW(name, &size) || size == 0) {
        reportFailure("cannot tell the user's name", win::lastSystemError());
        return {};
    }
    return win::narrow(std::wstring_view(name, size - 1));  // the size counts the final zero
}

bool isElevated() {
    // Elevation rather than membership of the Administrators group: under User Account Control
    // an administrator's programs run without those rights until they are elevated.
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) {
        return false;
    }
    win::UniqueHandle token(raw);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    return ::GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation,
                                 &size) &&
           elevation.TokenIsElevated != 0;
}

}  // namespace vardex
