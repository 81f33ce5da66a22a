/*
 * Folds names to ASCII lower case and keeps the watched names sorted and unique, so each lookup is
 * a binary search. A map from process identifier to folded shown name holds the running processes
 * of watched names; setNames empties it, so resync must follow before events are fed. named,
 * forked and ended keep the map current, and each returns true only when it changed the map.
 */
#include "platform/process_event_filter.h"

#include <algorithm>

namespace vardex {

std::string ProcessEventFilter::folded(std::string_view name) const {
    std::string out(name);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + ('a' - 'A'));
        }
    }
    return out;
}

void ProcessEventFilter::setNames(std::vector<std::string> names) {
    for (std::string& name : names) {
        name = folded(name);
    }
    // Names that were empty stay empty after folding and are dropped here.
    std::erase_if(names, [](const std::string& name) { return name.empty(); });
    std::sort(names.begin(), names.end());
    // After sorting, "Foo" and "foo" fold to the same name and only one is kept.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    m_names = std::move(names);
    m_known.clear();
}

bool ProcessEventFilter::matches(std::string_view shownName) const {
    if (shownName.empty() || m_names.empty()) {
        return false;
    }
    const std::string name = folded(shownName);
    const auto from = std::lower_bound(m_names.begin(), m_names.end(), name);
    if (from == m_names.end()) {
        return false;
    }
    if (*from == name) {
        return true;
    }
    // The sorted names that start with a cut name follow it directly.
    return m_limit != 0 && name.size() == m_limit && from->starts_with(name);
}

bool ProcessEventFilter::named(std::int32_t pid, std::string_view shownName) {
    if (!matches(shownName)) {
        // A known process that now shows an unwatched name leaves the map; true only if it was
        // there.
        return m_known.erase(pid) != 0;
    }
    std::string name = folded(shownName);
    const auto [it, inserted] = m_known.try_emplace(pid, name);
    if (inserted) {
        return true;
    }
    if (it->second == name) {
        return false;
    }
    it->second = std::move(name);
    return true;
}

bool ProcessEventFilter::forked(std::int32_t parent, std::int32_t child) {
    const auto it = m_known.find(parent);
    if (it == m_known.end()) {
        return false;
    }
    // The child takes the parent's name, replacing any stale entry under a reused identifier.
    m_known.insert_or_assign(child, it->second);
    return true;
}

std::vector<std::int32_t> ProcessEventFilter::knownProcesses() const {
    std::vector<std::int32_t> pids;
    pids.reserve(m_known.size());
    for (const auto& [pid, name] : m_known) {
        pids.push_back(pid);
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

bool ProcessEventFilter::ended(std::int32_t pid) {
    return m_known.erase(pid) != 0;
}

void ProcessEventFilter::resync(const std::vector<std::pair<std::int32_t, std::string>>& running) {
    m_known.clear();
    for (const auto& [pid, name] : running) {
        if (matches(name)) {
            m_known.insert_or_assign(pid, folded(name));
        }
    }
}

}  // namespace vardex
