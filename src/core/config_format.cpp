#include "core/config_format.h"

#include <algorithm>
#include <span>

#include "core/json_document.h"
#include "core/json_text.h"
#include "core/text.h"
#include "core/text_encoding.h"
#include "platform/legacy_codepage.h"

namespace vardex {
namespace {

constexpr std::int32_t kDefaultInterval = 5000;

// Folders are kept in the file with every run of backslashes in them lengthened from k to 2k - 1
// and read back by shortening each pair to one. A single backslash, the usual case, is written as
// it is; a folder written by hand with doubled separators still reads as meant, and a run such as
// the two backslashes of a network path survives the round trip.
std::string collapseBackslashPairs(std::string text) {
    std::size_t pair = text.find("\\\\");
    if (pair == std::string::npos) {
        return text;
    }
    std::size_t out = pair + 1;
    for (std::size_t i = pair + 2; i < text.size(); ++i) {
        text[out++] = text[i];
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            ++i;
        }
    }
    text.resize(out);
    return text;
}

std::string lengthenBackslashRuns(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out.push_back('\\');
        }
    }
    return out;
}

// The sample's tasks: conditions as (join, name, presence), actions as (folder as written in the
// file, name, kind).
struct SampleItem {
    const char* values[3];
};
struct SampleTask {
    std::span<const SampleItem> conditions;
    std::span<const SampleItem> actions;
};

constexpr SampleItem kGamesRun[] = {
    {{"0", "crossfire.exe", "0"}}, {{"0", "hyxd.exe", "0"}}, {{"0", "tslgame.exe", "0"}}};
constexpr SampleItem kEndTools[] = {{{"", "listary.exe", "1"}}, {{"", "snipaste.exe", "1"}}};
constexpr SampleItem kNoGameRuns[] = {
    {{"0", "crossfire.exe", "1"}}, {{"1", "hyxd.exe", "1"}}, {{"1", "tslgame.exe", "1"}}};
constexpr SampleItem kStartTools[] = {
    {{"C:\\\\Program Files\\\\Listary\\\\", "listary.exe", "0"}},
    {{"C:\\\\Program Files\\\\Snipaste\\\\Snipaste-2.3-Beta-x64\\\\", "snipaste.exe", "0"}}};
constexpr SampleItem kGameNotRunning[] = {{{"0", "crossfire.exe", "1"}}};
constexpr SampleItem kEndHelpers[] = {
    {{"", "tphelper.exe", "1"}},  {{"", "gameloader.exe", "1"}},
    {{"", "gamebar.exe", "1"}},   {{"", "gamebarftserver.exe", "1"}},
    {{"", "gamebarft.exe", "1"}}, {{"", "helper_main.exe", "1"}},
    {{"", "rail.exe", "1"}},      {{"", "tcls_core.exe", "1"}},
    {{"", "wegame.exe", "1"}},    {{"", "videoeditor.exe", "1"}}};
constexpr SampleTask kSampleTasks[] = {
    {kGamesRun, kEndTools}, {kNoGameRuns, kStartTools}, {kGameNotRunning, kEndHelpers}};

// One list of the sample: the key with "[{", the items' members one per line at three tabs with
// "}, {" between items, and "}]" (followed by a comma unless it is the task's last member).
void appendSampleList(std::string& out, const char* key, std::span<const SampleItem> items,
                      const char* const (&names)[3], bool last) {
    out.append("\r\n\t\t\"").append(key).append("\": [{");
    bool first = true;
    for (const SampleItem& item : items) {
        if (!first) {
            out.append("\r\n\t\t}, {");
        }
        first = false;
        for (int i = 0; i < 3; ++i) {
            out.append("\r\n\t\t\t\"").append(names[i]).append("\": \"").append(item.values[i]);
            out.append(i < 2 ? "\"," : "\"");
        }
    }
    out.append(last ? "\r\n\t\t}]" : "\r\n\t\t}],");
}

}  // namespace

std::string sampleConfig() {
    static constexpr const char* kConditionNames[3] = {"conditionType", "conditionProcessName",
                                                       "conditionProcessExist"};
    static constexpr const char* kActionNames[3] = {"targetProcessPath", "targetProcessName",
                                                    "targetAction"};
    std::string out = "{\r\n\t\"period\": \"5000\",\r\n\t\"config\": [{";
    bool first = true;
    for (const SampleTask& task : kSampleTasks) {
        if (!first) {
            out.append("\r\n\t}, {");
        }
        first = false;
        out.append("\r\n\t\t\"enable\": \"true\",");
        appendSampleList(out, "condition", task.conditions, kConditionNames, false);
        appendSampleList(out, "action", task.actions, kActionNames, true);
    }
    out.append("\r\n\t}]\r\n}");
    return out;
}

std::string decodeConfigBytes(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    std::string text = isValidUtf8(bytes) ? std::string(bytes) : legacyToUtf8(bytes);
    std::size_t pair = text.find("\r\n");
    if (pair == std::string::npos) {
        return text;
    }
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (; pair != std::string::npos; start = pair + 2, pair = text.find("\r\n", start)) {
        out.append(text, start, pair - start);
    }
    out.append(text, start);
    return out;
}

bool readConfigText(std::string_view text, TaskTable& table, std::int32_t& interval,
                    const std::function<void(std::int32_t)>& onInterval,
                    DetectionSettings* detection) {
    table.clear();
    JsonDocument root;
    root.parse(text);

    interval = textToInt(root.getObject("period").toText());
    if (interval <= 0) {
        interval = kDefaultInterval;
    }
    if (onInterval) {
        onInterval(interval);
    }

    // Each task, condition and action is read as a document of its own and that once more, so a
    // string element is evaluated twice.
    const auto element = [](const JsonDocument& list, std::size_t index) {
        return list.getElementObject(index).getObject("");
    };
    const JsonDocument config = root.getObject("config");
    for (std::int32_t i = 0; i < config.count(); ++i) {
        const JsonDocument taskDoc = element(config, i);
        Task task;
        task.enabled = asciiLower(taskDoc.getObject("enable").toText()) == "true";
        const JsonDocument conditions = taskDoc.getObject("condition");
        task.conditions.reserve(conditions.count());
        for (std::int32_t j = 0; j < conditions.count(); ++j) {
            const JsonDocument item = element(conditions, j);
            Condition& condition = task.conditions.emplace_back();
            condition.join = static_cast<ConditionJoin>(textToInt(item.getText("conditionType")));
            condition.processName = item.getText("conditionProcessName");
            condition.presence =
                static_cast<ProcessPresence>(textToInt(item.getText("conditionProcessExist")));
        }
        const JsonDocument actions = taskDoc.getObject("action");
        task.actions.reserve(actions.count());
        for (std::int32_t j = 0; j < actions.count(); ++j) {
            const JsonDocument item = element(actions, j);
            Action& action = task.actions.emplace_back();
            action.targetPath = collapseBackslashPairs(item.getText("targetProcessPath"));
            action.targetName = item.getText("targetProcessName");
            action.kind = static_cast<ActionKind>(textToInt(item.getText("targetAction")));
        }
        table.append(std::move(task));
    }
    if (detection != nullptr) {
        *detection = DetectionSettings{};
        // Only false turns it off; whatever else stands there keeps the default.
        detection->immediate = root.getObject("detectImmediately").toText() != "false";
        detection->exitGraceSeconds =
            std::clamp(textToInt(root.getObject("exitGraceSeconds").toText()), 0,
                       DetectionSettings::kMaxExitGraceSeconds);
    }
    return root.value().isObject();
}

std::string writeConfigText(const TaskTable& table, std::int32_t interval,
                            const DetectionSettings* detection) {
    // Written straight into the text: every value is a string, so no document is needed, and a
    // large table saves without building one.
    std::string out;
    out.reserve(64 + table.tasks().size() * 256);
    // Members after the first of their object; the first is written by the caller.
    const auto member = [&out](std::string_view name, std::string_view value, bool first = false) {
        out.append(first ? "\"" : ",\"").append(name).append("\":");
        appendJsonString(out, value);
    };
    // A list of objects as a further member; left out when empty.
    const auto list = [&out](std::string_view name, const auto& items, const auto& writeItem) {
        if (items.empty()) {
            return;
        }
        out.append(",\"").append(name).append("\":[");
        for (std::size_t i = 0; i < items.size(); ++i) {
            out.append(i == 0 ? "{" : ",{");
            writeItem(items[i]);
            out.push_back('}');
        }
        out.push_back(']');
    };
    const auto number = [](auto value) { return intToText(static_cast<std::int32_t>(value)); };
    out.push_back('{');
    member("period", intToText(interval), true);
    list("config", table.tasks(), [&](const Task& task) {
        member("enable", task.enabled ? "true" : "false", true);
        list("condition", task.conditions, [&](const Condition& c) {
            member("conditionType", number(c.join), true);
            member("conditionProcessName", c.processName);
            member("conditionProcessExist", number(c.presence));
        });
        list("action", task.actions, [&](const Action& a) {
            member("targetProcessPath", lengthenBackslashRuns(trimBlanks(a.targetPath)), true);
            member("targetProcessName", a.targetName);
            member("targetAction", number(a.kind));
        });
    });
    if (detection != nullptr) {
        member("detectImmediately", detection->immediate ? "true" : "false");
        member("exitGraceSeconds", intToText(detection->exitGraceSeconds));
    }
    out.push_back('}');
    return out;
}

}  // namespace vardex
