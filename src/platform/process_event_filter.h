#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vardex {

// Which process events matter to the rules: those of processes whose names are watched. An event
// source feeds it the system's events as they come and asks of each whether it matters. It knows
// the running processes of watched names, since an end carries no name, and a process that takes
// another name matters when it had, or now has, a watched one.
class ProcessEventFilter {
public:
    // `shownNameLimit`: the system shows names cut to this many bytes (0: never cut). A cut name
    // matters when a watched name starts with it.
    explicit ProcessEventFilter(std::size_t shownNameLimit = 0) : m_limit(shownNameLimit) {}

    // Compared letter case aside (ASCII letters); empty names are dropped. The processes known so
    // far are forgotten: `resync` follows.
    void setNames(std::vector<std::string> names);
    bool watchesNothing() const { return m_names.empty(); }
    // Whether a process that shows this name may be one of a watched name.
    bool matches(std::string_view shownName) const;

    // A process showed this name: it started, executed another program or renamed itself.
    bool named(std::int32_t pid, std::string_view shownName);
    // A copy of `parent` started; it shows the parent's name.
    bool forked(std::int32_t parent, std::int32_t child);
    bool ended(std::int32_t pid);
    // Whether a process of a watched name with this identifier is known to run.
    bool knows(std::int32_t pid) const { return m_known.contains(pid); }
    // All of them, ascending.
    std::vector<std::int32_t> knownProcesses() const;

    // Starts again from the processes that run now (identifier and shown name), after events were
    // lost or the names changed.
    void resync(const std::vector<std::pair<std::int32_t, std::string>>& running);

private:
    std::string folded(std::string_view name) const;

    std::size_t m_limit;
    std::vector<std::string> m_names;  // folded, sorted, no repeats
    // The running processes of watched names, with the folded names they show.
    std::unordered_map<std::int32_t, std::string> m_known;
};

}  // namespace vardex
