#pragma once

#include <cstdint>
#include <optional>

namespace vardex {

// When the cycles that come between two ticks run: those that process events ask for and those
// that end a grace period after an exit. All times are the engine clock's milliseconds.
//
// Events come in bursts (a launcher starting its helpers, a build starting hundreds of
// compilers, and the ends of what a cycle itself ended). The first event after a quiet spell
// gets its cycle kSettleMs later, so that a program and those it starts at once are seen
// together. Cycles that events ask for while others just ran keep a spacing that starts at
// kFirstSpacingMs and doubles up to kMaxSpacingMs as long as events keep coming, so a burst costs
// a handful of cycles, not one per process; after kQuietMs without such a cycle it starts again.
// A grace period's end is kept to the same spacing.
class CycleScheduler {
public:
    static constexpr std::int64_t kSettleMs = 10;
    static constexpr std::int64_t kFirstSpacingMs = 100;
    static constexpr std::int64_t kMaxSpacingMs = 1000;
    static constexpr std::int64_t kQuietMs = 2000;

    // A process that matters started, took another name or ended.
    void processesChanged(std::int64_t now);
    // The earliest end of a grace period after an exit; nullopt when none runs.
    void setGraceEnd(std::optional<std::int64_t> at) { m_graceEnd = at; }

    // When the next cycle is to run; nullopt when none is asked for.
    std::optional<std::int64_t> nextCycleAt() const;
    // True when a cycle is due at `now`; it is then taken to run at once, seeing everything that
    // happened before.
    bool takeDueCycle(std::int64_t now);

private:
    std::optional<std::int64_t> m_eventDue;
    std::optional<std::int64_t> m_graceEnd;
    std::optional<std::int64_t> m_lastCycle;
    std::int64_t m_spacing = kFirstSpacingMs;
};

}  // namespace vardex
