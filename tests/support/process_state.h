#pragma once

#include <string>

#include "support/files.h"

namespace vardex::testing {

// The state letter that /proc/PID/stat shows for the process (R, S, Z, ...); 0 when it is gone.
inline char processState(long pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    // The name in parentheses may hold anything; the state follows the last ")".
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '\0';
}

}  // namespace vardex::testing
