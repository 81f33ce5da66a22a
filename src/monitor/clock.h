#pragma once

#include <cstdint>
#include <string>

namespace vardex {

struct LocalDateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a clock that never goes backwards (time since boot).
    virtual std::int64_t uptimeMs() = 0;
    virtual LocalDateTime localNow() = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t uptimeMs() override;
    LocalDateTime localNow() override;
};

// "2026年12月11日18时5分3秒"; trailing zero parts are left out, numbers without leading zeros.
std::string formatLastRunText(const LocalDateTime& t);

}  // namespace vardex
