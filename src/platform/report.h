#pragma once

#include <string_view>
#include <system_error>

// Failures that the program keeps from the user (a start that did not happen, a save that did not
// reach the disk, ...) still reach whoever runs it from a terminal or reads the session's log:
// one line on standard error,
//
//     vardex: cannot save the rules to /home/u/.config/vardex/vardex.config: No space left on
//     device
namespace vardex {

// `what` says what failed and on what (a path, a program), `reason` why.
void reportFailure(std::string_view what, std::string_view reason);
void reportFailure(std::string_view what, const std::error_code& reason);

}  // namespace vardex
