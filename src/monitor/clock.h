#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace vardex {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a clock that never goes backwards (time since boot).
    virtual std::int64_t uptimeMs() = 0;
    virtual LocalDateTime localNow() = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t uptimeMs() override { return vardex::uptimeMs(); }
    LocalDateTime localNow() override { return vardex::localNow(); }
};

// "2026年12月11日18时5分3秒"; trailing zero parts are left out, numbers without leading zeros.
std::string formatLastRunText(const LocalDateTime& t);

}  // namespace vardex
