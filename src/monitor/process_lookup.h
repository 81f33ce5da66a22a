#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "vardex/build_config.h"

namespace vardex {

struct SnapshotEntry {
    std::string exeName;
    std::int32_t processId = 0;

    friend bool operator==(const SnapshotEntry&, const SnapshotEntry&) = default;
};

// In the system's enumeration order; never two entries with the same identifier and name.
using ProcessSnapshot = std::vector<SnapshotEntry>;

// What a lookup does to the name it is asked about. Names always compare with ASCII letters
// folded. Where file names ignore letter case (Windows), the name is also lowered in the caller's
// record, so that the table and the file keep every name in lower case. Where they do not
// (Linux), the name is also the file name of the program a rule starts ("Steam",
// "Discord.AppImage"): it stays exactly as the user wrote it.
enum class NameSpelling { Lowered, AsWritten };
inline constexpr NameSpelling kSystemNameSpelling =
    kTargetSystem == TargetSystem::Windows ? NameSpelling::Lowered : NameSpelling::AsWritten;

// The process snapshot with its change test, and the lookups by executable name.
class ProcessLookup {
public:
    explicit ProcessLookup(ProcessPlatform& platform, NameSpelling spelling = kSystemNameSpelling)
        : m_platform(platform), m_spelling(spelling) {}

    // Enumerates the processes and compares them, as a set of (identifier, name) pairs, with
    // `lastSnapshot`. On a difference `lastSnapshot` takes the new set and the result is true.
    bool takeSnapshot();
    const ProcessSnapshot& lastSnapshot() const { return m_lastSnapshot; }
    void clearLastSnapshot() { m_lastSnapshot.clear(); }

    // Whether a process of that name runs, letter case aside. With NameSpelling::Lowered the
    // caller's name is replaced by its lower-case form (ASCII letters only).
    bool isProcessRunning(std::string& name);
    // Identifier of the first process of that name in enumeration order; 0 when none runs.
    std::int32_t findProcessId(const std::string& name);
    // The same lookup, with what is needed to end exactly that process.
    std::optional<ProcessInfo> findProcess(const std::string& name);

    // Between begin and end, lookups share one enumeration until `invalidateSharedLookups` is
    // called (after anything that may have changed the processes). Outside, every lookup
    // enumerates afresh. Called right after a takeSnapshot that found a change, begin takes that
    // snapshot's enumeration as the first shared one: nothing can have acted in between.
    void beginSharedLookups();
    void invalidateSharedLookups() { m_shared.reset(); }
    void endSharedLookups();

private:
    const std::vector<ProcessInfo>& lookupList();

    ProcessPlatform& m_platform;
    NameSpelling m_spelling;
    ProcessSnapshot m_lastSnapshot;
    // The enumeration behind the last snapshot that found a change, until a cycle takes it.
    std::optional<std::vector<ProcessInfo>> m_snapshotEnumeration;
    bool m_sharing = false;
    std::optional<std::vector<ProcessInfo>> m_shared;
    std::vector<ProcessInfo> m_scratch;
};

}  // namespace vardex
