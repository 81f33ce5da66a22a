#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardex {

// Processes that ended a short while ago and still count as running for the rules, so that a
// program that restarts itself, a launcher that hands over to its game, or a crash followed by a
// restart does not flip them. Times are the engine clock's milliseconds.
class ExitGrace {
public:
    // How long an ended process still counts; 0 (the default) holds none.
    void setSpan(std::int64_t ms);
    std::int64_t span() const { return m_span; }

    // The process (identifier and name, as the snapshot had it) ended at `now`.
    void hold(std::int32_t processId, std::string exeName, std::int64_t now);
    // It runs again after all (the identifier and name are back in the snapshot); whether it
    // was held.
    bool release(std::int32_t processId, std::string_view exeName);
    // Lets go of those whose time has run out at `now`; whether there were any.
    bool expire(std::int64_t now);

    // Whether a held process has this name; `lowerName` is in lower case, the held names are
    // compared letter case aside.
    bool holds(std::string_view lowerName) const;
    // When the next held process's time runs out; nullopt when none is held.
    std::optional<std::int64_t> nextEnd() const;
    bool empty() const { return m_held.empty(); }

private:
    struct Held {
        std::int32_t processId;
        std::string exeName;
        std::int64_t until;
    };

    std::int64_t m_span = 0;
    std::vector<Held> m_held;
};

}  // namespace vardex
