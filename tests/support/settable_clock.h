#pragma once

#include <cstdint>

#include "monitor/clock.h"

namespace vardex::testing {

// A clock that shows what the test sets.
class SettableClock final : public Clock {
public:
    std::int64_t now = 1000;
    LocalDateTime local{2026, 12, 11, 18, 5, 3};

    std::int64_t uptimeMs() override { return now; }
    LocalDateTime localNow() override { return local; }
};

}  // namespace vardex::testing
