#pragma once

#include <cstdint>

namespace vardex {

// How soon the rules see a change of the processes, beyond the period of the ticks: the settings
// "进程变化时立即检测" and "退出后等待" (seconds), kept in the configuration file's root object.
struct DetectionSettings {
    // Longer than any launcher's hand-over or a program's restart; a longer wait would leave the
    // rules blind to a program that really ended.
    static constexpr std::int32_t kMaxExitGraceSeconds = 3600;

    // A cycle runs as soon as a process whose name a rule uses starts, changes its name or ends.
    bool immediate = true;
    // For so long after its end a process still counts as running; 0: not at all.
    std::int32_t exitGraceSeconds = 0;

    friend bool operator==(const DetectionSettings&, const DetectionSettings&) = default;
};

}  // namespace vardex
