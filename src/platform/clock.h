#pragma once

#include <cstdint>

namespace vardex {

struct LocalDateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Milliseconds on a clock that never goes backwards (time since boot).
std::int64_t uptimeMs();
// The local date and time now.
LocalDateTime localNow();

}  // namespace vardex
