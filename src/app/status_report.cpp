#include "app/status_report.h"

#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "app/application.h"
#include "app/task_rows.h"
#include "app/texts.h"
#include "core/config_file.h"
#include "core/text.h"
#include "platform/files.h"
#include "platform/single_instance.h"

namespace vardex {

namespace {

// One line of fields separated by tabs, without the empty fields at its end.
void appendLine(std::string& out, std::initializer_list<std::string_view> fields) {
    std::string line;
    for (std::string_view field : fields) {
        line.append(field).push_back('\t');
    }
    while (!line.empty() && line.back() == '\t') {
        line.pop_back();
    }
    out.append(line).push_back('\n');
}

}  // namespace

std::string statusReport(const TaskTable& table, const History& history, std::size_t historyLines) {
    std::string out;
    // The task list's rows, with the task's own fields on a line of their own: the first
    // condition shares the task row in the list, but not here.
    for (const TaskListRow& row : buildTaskRows(table)) {
        const auto& cells = row.cells;
        if (!cells[0].empty()) {
            const std::string lastRun = row.lastRunText.empty()
                                            ? std::string()
                                            : std::string(text::kLastRunLabel) + row.lastRunText;
            appendLine(out, {std::string(text::kTaskWord) + cells[0], cells[1], lastRun});
        }
        if (!cells[2].empty()) {
            appendLine(out, {"", cells[2], cells[3], cells[4], cells[5]});
        }
    }
    if (!out.empty()) {
        out.push_back('\n');
    }
    out.append(text::kHistoryTitle).push_back('\n');
    for (std::size_t i = 0; i < history.size() && i < historyLines; ++i) {
        const HistoryRow row = historyRow(history.newest(i));
        appendLine(out, {row.cells[0], row.cells[1], row.cells[2], row.cells[3], row.cells[4]});
    }
    return out;
}

int printRunningStatus(const std::string& configPath) {
    // Asking claims nothing: a program that starts meanwhile is not kept from running.
    SingleInstance instance(configPath);
    const std::optional<std::string> answer = instance.ask(kStatusRequest, kStatusWait);
    if (!answer) {
        std::fprintf(stderr, "vardex: no running program answers for %s\n", configPath.c_str());
        return 1;
    }
    std::fwrite(answer->data(), 1, answer->size(), stdout);
    return 0;
}

std::optional<int> answerWithoutRunning(const CommandLine& commandLine) {
    switch (commandLine.request) {
        case CommandLine::Request::Help:
            std::fputs(usageText("vardex").c_str(), stdout);
            return 0;
        case CommandLine::Request::Version:
            std::fputs(versionText().c_str(), stdout);
            return 0;
        case CommandLine::Request::Status: {
            // Asked before any window exists: it works in a terminal without a display.
            const std::string exePath = executablePath();
            enterProgramFolder(exePath);
            return printRunningStatus(ConfigFile::forExecutable(exePath).path());
        }
        case CommandLine::Request::Run:
            break;
    }
    return std::nullopt;
}

}  // namespace vardex
