#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/detection_settings.h"
#include "core/task.h"

// The configuration file's content, apart from the file itself: which JSON holds the interval
// and the tasks, and how its bytes become text.
namespace vardex {

// The built-in sample written on a first run: three example tasks, 100 lines separated by CR LF,
// indented by tabs.
std::string sampleConfig();

// The file's bytes as UTF-8 text: up to the first zero byte, without a UTF-8 byte-order mark,
// read as GBK when they are not UTF-8 (a file from a Chinese Windows system), and with every
// CR LF pair removed.
std::string decodeConfigBytes(std::string_view bytes);

// Empties the table and fills it and `interval` from the text. `onInterval`, when set, receives
// the interval before any task is read. Missing or mistyped members read as empty texts and 0;
// a period that is not positive gives 5000. `detection`, when given, is filled from the members
// "detectImmediately" (only false, as a string or not, turns it off) and "exitGraceSeconds"
// (read as the period is, kept within 0 and its maximum); a missing member gives the default.
// Returns whether the text held a JSON object at all: when it did not, nothing of it could be read.
bool readConfigText(std::string_view text, TaskTable& table, std::int32_t& interval,
                    const std::function<void(std::int32_t)>& onInterval = {},
                    DetectionSettings* detection = nullptr);

// The interval and the whole table as the file's compact one-line JSON, followed by the
// detection settings when given. Every value is a JSON string; status texts, lastRunText and ids
// are not kept.
std::string writeConfigText(const TaskTable& table, std::int32_t interval,
                            const DetectionSettings* detection = nullptr);

}  // namespace vardex
