#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/history.h"
#include "core/task.h"

namespace vardex {

// What `vardex --status` prints, in plain text with tab-separated fields: every task ("任务1",
// enabled or not, when its actions last all ran), each of its conditions and actions on a line
// of its own with the words of the task list and its status text; then a line "活动记录" and the
// newest `historyLines` entries of the history, newest first, as the window "活动记录" shows
// them.
std::string statusReport(const TaskTable& table, const History& history,
                         std::size_t historyLines = 20);

// How long `vardex --status` waits for the running program. It answers at once unless it is in
// the middle of a cycle; without one running, this is how long the command takes to say so.
inline constexpr std::chrono::milliseconds kStatusWait{2000};

// `vardex --status` for the configuration file at `configPath`: asks the program that runs on
// it for its report and prints it on standard output (exit status 0), or says in one line on
// standard error that none runs (exit status 1).
int printRunningStatus(const std::string& configPath);

// A start that only asks something (--help, --version, --status) prints its answer, and this
// gives the program's exit status; nothing for a start that runs the rules. --status goes by the
// configuration file beside the program, as the program that runs the rules does.
std::optional<int> answerWithoutRunning(const CommandLine& commandLine);

}  // namespace vardex
