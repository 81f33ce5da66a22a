#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "monitor/clock.h"
#include "monitor/exit_grace.h"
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
    // Without a clock there is no grace after exits.
    explicit ProcessLookup(ProcessPlatform& platform, NameSpelling spelling = kSystemNameSpelling,
                           Clock* clock = nullptr)
        : m_platform(platform), m_spelling(spelling), m_clock(clock) {}

    // Enumerates the processes and compares them, as a set of (identifier, name) pairs, with
    // `lastSnapshot`. On a difference `lastSnapshot` takes the new set and the result is true.
    // With a grace after exits, a process that ended is held for that long instead: it still
    // counts as running, and the result is true only for a new process or a grace that ran out.
    bool takeSnapshot();
    const ProcessSnapshot& lastSnapshot() const { return m_lastSnapshot; }
    void clearLastSnapshot() { m_lastSnapshot.clear(); }

    // Whether a process of that name runs, letter case aside. With NameSpelling::Lowered the
    // caller's name is replaced by its lower-case form (ASCII letters only).
    bool isProcessRunning(std::string& name);
    // The same, but a process of that name that ended within the grace after exits counts too.
    bool countsAsRunning(std::string& name);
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

    // How long an ended process still counts as running, in milliseconds (0: not at all).
    void setExitGrace(std::int64_t ms);
    // Told the next end of a grace (nullopt: none runs) whenever the held processes change.
    void setGraceListener(std::function<void(std::optional<std::int64_t>)> listener) {
        m_graceListener = std::move(listener);
    }

private:
    bool holdEndedProcesses(const ProcessSnapshot& fresh);
    void graceChanged();

    const std::vector<ProcessInfo>& lookupList();

    ProcessPlatform& m_platform;
    NameSpelling m_spelling;
    Clock* m_clock;
    ProcessSnapshot m_lastSnapshot;
    ExitGrace m_grace;
    std::function<void(std::optional<std::int64_t>)> m_graceListener;
    // The enumeration behind the last snapshot that found a change, until a cycle takes it.
    std::optional<std::vector<ProcessInfo>> m_snapshotEnumeration;
    bool m_sharing = false;
    std::optional<std::vector<ProcessInfo>> m_shared;
    std::vector<ProcessInfo> m_scratch;
};

}  // namespace vardex
