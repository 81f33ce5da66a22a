#include "platform/report.h"

#include <cstdio>
#include <string>

namespace vardex {

void reportFailure(std::string_view what, std::string_view reason) {
    std::string line = "vardex: ";
    line.append(what).append(": ").append(reason).push_back('\n');
    // One write for the whole line, so that lines from several threads do not interleave.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void reportFailure(std::string_view what, const std::error_code& reason) {
    reportFailure(what, reason.message());
}

}  // namespace vardex
