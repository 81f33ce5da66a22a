#include "monitor/process_lookup.h"

#include <algorithm>
#include <iterator>

#include "core/text.h"

namespace vardex {
namespace {

// `lowerName` is already folded; the entry's name is folded on the fly (ASCII letters only).
bool sameNameFolded(std::string_view entryName, std::string_view lowerName) {
    if (entryName.size() != lowerName.size()) {
        return false;
    }
    for (std::size_t i = 0; i < entryName.size(); ++i) {
        char c = entryName[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + ('a' - 'A'));
        }
        if (c != lowerName[i]) {
            return false;
        }
    }
    return true;
}

bool keyLess(const SnapshotEntry* a, const SnapshotEntry* b) {
    if (a->processId != b->processId) {
        return a->processId < b->processId;
    }
    return a->exeName < b->exeName;
}

bool keyEqual(const SnapshotEntry* a, const SnapshotEntry* b) {
    return a->processId == b->processId && a->exeName == b->exeName;
}

std::vector<const SnapshotEntry*> sortedKeys(const ProcessSnapshot& snapshot) {
    std::vector<const SnapshotEntry*> keys;
    keys.reserve(snapshot.size());
    for (const SnapshotEntry& e : snapshot) {
        keys.push_back(&e);
    }
    std::sort(keys.begin(), keys.end(), keyLess);
    return keys;
}

// Drops later entries that repeat an earlier (identifier, name) pair, keeping the order.
void removeRepeatedEntries(ProcessSnapshot& snapshot) {
    // The system lists every identifier once and in ascending order in practice; only when that
    // does not hold is the sort-based check needed.
    const bool ascending = std::adjacent_find(snapshot.begin(), snapshot.end(),
                                              [](const SnapshotEntry& a, const SnapshotEntry& b) {
                                                  return a.processId >= b.processId;
                                              }) == snapshot.end();
    if (ascending) {
        return;
    }
    std::vector<std::size_t> order(snapshot.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return keyLess(&snapshot[a], &snapshot[b]);
    });
    std::vector<bool> drop(snapshot.size(), false);
    for (std::size_t k = 1; k < order.size(); ++k) {
        if (keyEqual(&snapshot[order[k - 1]], &snapshot[order[k]])) {
            drop[order[k]] = true;  // stable sort: the later one in enumeration order
        }
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        if (!drop[i]) {
            if (out != i) {
                snapshot[out] = std::move(snapshot[i]);
            }
            ++out;
        }
    }
    snapshot.resize(out);
}

// Set comparison of two lists without repeated entries, in O(n log n) at worst and O(n) when
// the system enumerates in the same order as last time, which is the usual case.
bool sameSet(const ProcessSnapshot& a, const ProcessSnapshot& b) {
    if (a.size() != b.size()) {
        return false;
    }
    if (std::equal(a.begin(), a.end(), b.begin())) {
        return true;
    }
    const auto ka = sortedKeys(a);
    const auto kb = sortedKeys(b);
    return std::equal(ka.begin(), ka.end(), kb.begin(), keyEqual);
}

}  // namespace

bool ProcessLookup::takeSnapshot() {
    std::vector<ProcessInfo> processes = m_platform.enumerateProcesses();
    m_snapshotEnumeration.reset();
    ProcessSnapshot fresh;
    fresh.reserve(processes.size());
    for (const ProcessInfo& p : processes) {
        if (p.kernelThread || p.zombie) {
            continue;
        }
        fresh.push_back({p.exeName, p.processId});
    }
    removeRepeatedEntries(fresh);
    const bool graceEnded = !m_grace.empty() && m_grace.expire(m_clock->uptimeMs());
    bool changed = graceEnded;
    if (!sameSet(fresh, m_lastSnapshot)) {
        changed = m_grace.span() <= 0 || holdEndedProcesses(fresh) || graceEnded;
        m_lastSnapshot = std::move(fresh);
    }
    if (graceEnded) {
        graceChanged();
    }
    if (changed) {
        // A change starts a cycle, whose first lookups can use this very enumeration.
        m_snapshotEnumeration = std::move(processes);
    }
    return changed;
}

// Holds the entries of `lastSnapshot` that `fresh` lacks and lets go of held ones that are back;
// whether `fresh` brings a process that `lastSnapshot` lacked.
bool ProcessLookup::holdEndedProcesses(const ProcessSnapshot& fresh) {
    const auto now = sortedKeys(fresh);
    const auto before = sortedKeys(m_lastSnapshot);
    std::vector<const SnapshotEntry*> ended;
    std::set_difference(before.begin(), before.end(), now.begin(), now.end(),
                        std::back_inserter(ended), keyLess);
    std::vector<const SnapshotEntry*> started;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                        std::back_inserter(started), keyLess);
    const std::int64_t at = m_clock->uptimeMs();
    bool held = !ended.empty();
    for (const SnapshotEntry* entry : ended) {
        m_grace.hold(entry->processId, entry->exeName, at);
    }
    for (const SnapshotEntry* entry : started) {
        held = m_grace.release(entry->processId, entry->exeName) || held;
    }
    if (held) {
        graceChanged();
    }
    return !started.empty();
}

void ProcessLookup::setExitGrace(std::int64_t ms) {
    if (m_clock == nullptr || ms == m_grace.span()) {
        return;
    }
    m_grace.setSpan(ms);
    graceChanged();
}

void ProcessLookup::graceChanged() {
    if (m_graceListener) {
        m_graceListener(m_grace.nextEnd());
    }
}

const std::vector<ProcessInfo>& ProcessLookup::lookupList() {
    m_snapshotEnumeration.reset();
    if (m_sharing) {
        if (!m_shared) {
            m_shared = m_platform.enumerateProcesses();
        }
        return *m_shared;
    }
    m_scratch = m_platform.enumerateProcesses();
    return m_scratch;
}

bool ProcessLookup::isProcessRunning(std::string& name) {
    if (m_spelling == NameSpelling::Lowered) {
        asciiLowerInPlace(name);
    }
    return findProcess(name).has_value();
}

bool ProcessLookup::countsAsRunning(std::string& name) {
    if (isProcessRunning(name)) {
        return true;
    }
    return !m_grace.empty() && m_grace.holds(asciiLower(name));
}

std::int32_t ProcessLookup::findProcessId(const std::string& name) {
    const auto found = findProcess(name);
    return found ? found->processId : 0;
}

std::optional<ProcessInfo> ProcessLookup::findProcess(const std::string& name) {
    // An empty name matches nothing: a rule without a process name can never be "running".
    if (name.empty()) {
        return std::nullopt;
    }
    const std::string lower = asciiLower(name);
    for (const ProcessInfo& p : lookupList()) {
        if (!p.zombie && sameNameFolded(p.exeName, lower)) {
            return p;
        }
    }
    return std::nullopt;
}

void ProcessLookup::beginSharedLookups() {
    m_sharing = true;
    m_shared = std::move(m_snapshotEnumeration);
    m_snapshotEnumeration.reset();
}

void ProcessLookup::endSharedLookups() {
    m_sharing = false;
    m_shared.reset();
}

}  // namespace vardex
