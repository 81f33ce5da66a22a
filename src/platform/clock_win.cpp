#include <windows.h>

#include "platform/clock.h"

namespace vardex {

std::int64_t uptimeMs() {
    // Milliseconds since boot; unlike GetTickCount it does not wrap after 49.7 days.
    return static_cast<std::int64_t>(::GetTickCount64());
}

LocalDateTime localNow() {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

}  // namespace vardex
