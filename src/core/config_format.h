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

// What the file keeps besides the interval and the tasks: the program's own settings, members of
// the root object after "config", in this order. Each is written only when it differs from its
// default, so that a file in which none was ever changed is saved exactly as before they existed.
struct ConfigOptions {
    // "notification": a desktop notification for every action that ran. Read as a flag, like
    // "enable".
    bool notifications = false;
    // "detectImmediately" (a flag; only false turns it off) and "exitGraceSeconds" (a number, read
    // as the period is, kept within 0 and its maximum).
    DetectionSettings detection;

    friend bool operator==(const ConfigOptions&, const ConfigOptions&) = default;
};

// The built-in sample written on a first run: three example tasks, 100 lines separated by CR LF,
// indented by tabs.
std::string sampleConfig();

struct DecodedConfig {
    std::string text;
    // False when a save of the text would not give the file's bytes back: they were read as GBK,
    // or something other than zero bytes and blanks stands behind the first zero byte.
    bool whole = true;
};

// The file's bytes as UTF-8 text: up to the first zero byte, without a UTF-8 byte-order mark,
// and with every CR LF pair removed. Bytes that are mostly UTF-8 are taken as they are, the few
// that are not carried through unchanged; others are read as GBK (a file from a Chinese Windows
// system).
DecodedConfig decodeConfigBytes(std::string_view bytes);

// Empties the table and fills it and `interval` from the text. `onInterval`, when set, receives
// the interval before any task is read. Missing or mistyped members read as empty texts and 0;
// a period that is not positive gives 5000. `options`, when given, is filled too (missing members
// give the defaults). Returns whether everything the text held is in the table, the interval and
// the options: false for text that is no JSON object (blank text holds nothing), a member of a
// type the reader does not use (a number where a text belongs, an object where a list belongs,
// ...) or a member it does not know. A save would lose those.
bool readConfigText(std::string_view text, TaskTable& table, std::int32_t& interval,
                    const std::function<void(std::int32_t)>& onInterval = {},
                    ConfigOptions* options = nullptr);

// The interval and the whole table as the file's compact one-line JSON. Every value is a JSON
// string; status texts, lastRunText and ids are not kept.
std::string writeConfigText(const TaskTable& table, std::int32_t interval,
                            const ConfigOptions& options = {});

}  // namespace vardex
