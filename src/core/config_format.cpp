#include "core/config_format.h"

#include <cmath>
#include <span>

#include "core/json_text.h"
#include "core/text.h"
#include "core/text_encoding.h"
#include "platform/legacy_codepage.h"

namespace vardex {
namespace {

constexpr std::int32_t kDefaultInterval = 5000;

// A member (or, when read as a document of its own, the value holding it) is read the way such a
// document reads it: written as JSON and evaluated again, so that a string holding a literal
// counts as that literal ("5000" as 5000, "true" as true, "[{...}]" as an array). Values from a
// file hold no raw backslashes, so only strings and numbers without JSON form change. A missing
// member (nullptr) reads as undefined. The reader owns its tree and takes texts out of it, so
// values are handed out for change.
JsonValue& reread(JsonValue* value, JsonValue& storage) {
    if (value == nullptr) {
        storage = JsonValue();
        return storage;
    }
    if (value->isString()) {
        storage = readJsonLiteral(value->asString()).value_or(JsonValue::null());
        return storage;
    }
    if (value->isNumber() && !std::isfinite(value->asNumber())) {
        storage = JsonValue::null();
        return storage;
    }
    return *value;
}

// Each task, condition and action is read through two documents in turn, so a string element
// is evaluated twice.
JsonValue& rereadTwice(JsonValue& value, JsonValue& first, JsonValue& second) {
    return reread(&reread(&value, first), second);
}

// The JSON text of a member read as a document of its own.
std::string rereadText(JsonValue* value) {
    JsonValue storage;
    return writeJson(reread(value, storage)).value_or(std::string());
}

// A member's string exactly as stored, taken out of the tree; the empty text for a missing member
// or any other type.
std::string takeText(JsonValue& object, std::string_view name) {
    JsonValue* member = object.find(name);
    return member != nullptr && member->isString() ? std::move(member->asString()) : std::string();
}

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
                    const std::function<void(std::int32_t)>& onInterval) {
    table.clear();
    JsonValue root = evaluateDocumentText(text);

    interval = textToInt(rereadText(root.find("period")));
    if (interval <= 0) {
        interval = kDefaultInterval;
    }
    if (onInterval) {
        onInterval(interval);
    }

    JsonValue configStorage;
    JsonValue& config = reread(root.find("config"), configStorage);
    if (!config.isArray()) {
        return root.isObject();
    }
    for (JsonValue& element : config.asArray()) {
        JsonValue first;
        JsonValue second;
        JsonValue& taskValue = rereadTwice(element, first, second);
        Task task;
        task.enabled = asciiLower(rereadText(taskValue.find("enable"))) == "true";

        JsonValue conditionsStorage;
        JsonValue& conditions = reread(taskValue.find("condition"), conditionsStorage);
        if (conditions.isArray()) {
            task.conditions.reserve(conditions.asArray().size());
            for (JsonValue& c : conditions.asArray()) {
                JsonValue s1;
                JsonValue s2;
                JsonValue& item = rereadTwice(c, s1, s2);
                Condition& condition = task.conditions.emplace_back();
                condition.join =
                    static_cast<ConditionJoin>(textToInt(takeText(item, "conditionType")));
                condition.processName = takeText(item, "conditionProcessName");
                condition.presence = static_cast<ProcessPresence>(
                    textToInt(takeText(item, "conditionProcessExist")));
            }
        }
        JsonValue actionsStorage;
        JsonValue& actions = reread(taskValue.find("action"), actionsStorage);
        if (actions.isArray()) {
            task.actions.reserve(actions.asArray().size());
            for (JsonValue& a : actions.asArray()) {
                JsonValue s1;
                JsonValue s2;
                JsonValue& item = rereadTwice(a, s1, s2);
                Action& action = task.actions.emplace_back();
                action.targetPath = collapseBackslashPairs(takeText(item, "targetProcessPath"));
                action.targetName = takeText(item, "targetProcessName");
                action.kind = static_cast<ActionKind>(textToInt(takeText(item, "targetAction")));
            }
        }
        table.append(std::move(task));
        // Released while it is still in the cache rather than with the whole tree at the end.
        element = JsonValue();
    }
    return root.isObject();
}

std::string writeConfigText(const TaskTable& table, std::int32_t interval) {
    // Written straight into the text: every value is a string, so no document is needed, and a
    // large table saves without building one.
    std::string out;
    out.reserve(64 + table.tasks().size() * 256);
    const auto member = [&out](std::string_view name, std::string_view value) {
        out.push_back('"');
        out.append(name);
        out.append("\":");
        appendJsonString(out, value);
    };
    const auto number = [](auto value) { return intToText(static_cast<std::int32_t>(value)); };
    out.push_back('{');
    member("period", intToText(interval));
    if (!table.empty()) {
        out.append(",\"config\":[");
        bool firstTask = true;
        for (const Task& task : table.tasks()) {
            out.append(firstTask ? "{" : ",{");
            firstTask = false;
            member("enable", task.enabled ? "true" : "false");
            if (!task.conditions.empty()) {
                out.append(",\"condition\":[");
                bool first = true;
                for (const Condition& c : task.conditions) {
                    out.append(first ? "{" : ",{");
                    first = false;
                    member("conditionType", number(c.join));
                    out.push_back(',');
                    member("conditionProcessName", c.processName);
                    out.push_back(',');
                    member("conditionProcessExist", number(c.presence));
                    out.push_back('}');
                }
                out.push_back(']');
            }
            if (!task.actions.empty()) {
                out.append(",\"action\":[");
                bool first = true;
                for (const Action& a : task.actions) {
                    out.append(first ? "{" : ",{");
                    first = false;
                    member("targetProcessPath", lengthenBackslashRuns(trimBlanks(a.targetPath)));
                    out.push_back(',');
                    member("targetProcessName", a.targetName);
                    out.push_back(',');
                    member("targetAction", number(a.kind));
                    out.push_back('}');
                }
                out.push_back(']');
            }
            out.push_back('}');
        }
        out.push_back(']');
    }
    out.push_back('}');
    return out;
}

}  // namespace vardex
