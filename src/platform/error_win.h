#pragma once

// Private to the Windows files of this folder: the system's error codes as std::error_code, which
// the portable headers hand out and reportFailure prints (the system's own text for the code).

#include <windows.h>

#include <system_error>

namespace vardex::win {

inline std::error_code systemError(DWORD code) {
    return {static_cast<int>(code), std::system_category()};
}

// The calling thread's last error.
inline std::error_code lastSystemError() {
    return systemError(::GetLastError());
}

}  // namespace vardex::win
