#include "core/config_format.h"

#include <cmath>
#include <initializer_list>

#include "core/json_document.h"
#include "core/json_text.h"
#include "core/text.h"
#include "core/text_encoding.h"

namespace vardex {
namespace {

constexpr std::int32_t kDefaultInterval = 5000;

const JsonValue kMissing;

const JsonValue& memberOf(const JsonValue& value, std::string_view name) {
    const JsonValue* member = value.find(name);
    return member ? *member : kMissing;
}

// A member is read the way a document of its own holding it reads: written as JSON and evaluated
// again, so that a string holding a literal counts as that literal ("5000" as 5000, "true" as
// true, "[{...}]" as an array). Values from a file hold no raw backslashes, so only strings and
// numbers without JSON form change.
const JsonValue& reread(const JsonValue& value, JsonValue& storage) {
    if (value.isString()) {
        storage = readJsonLiteral(value.asString()).value_or(JsonValue::null());
        return storage;
    }
    if (value.isNumber() && !std::isfinite(value.asNumber())) {
        storage = JsonValue::null();
        return storage;
    }
    return value;
}

// The JSON text of a member read as a document of its own.
std::string rereadText(const JsonValue& value) {
    JsonValue storage;
    return writeJson(reread(value, storage)).value_or(std::string());
}

// A member's string exactly as stored; the empty text for a missing member or any other type.
std::string plainText(const JsonValue& object, std::string_view name) {
    const JsonValue& member = memberOf(object, name);
    return member.isString() ? member.asString() : std::string();
}

// Folders are kept in the file with every run of backslashes in them lengthened from k to 2k - 1
// and read back by shortening each pair to one. A single backslash, the usual case, is written as
// it is; a folder written by hand with doubled separators still reads as meant, and a run such as
// the two backslashes of a network path survives the round trip.
std::string collapseBackslashPairs(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            ++i;
        }
    }
    return out;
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

JsonValue textValue(std::string text) {
    return JsonValue(std::move(text));
}

JsonValue objectOf(std::initializer_list<std::pair<const char*, JsonValue>> members) {
    JsonValue::Object object;
    object.reserve(members.size());
    for (const auto& [name, value] : members) {
        object.push_back(JsonMember{name, value});
    }
    return JsonValue(std::move(object));
}

// One task of the sample: conditions as (join, name, presence), actions as (folder as written in
// the file, name, kind).
struct SampleTask {
    std::initializer_list<std::initializer_list<const char*>> conditions;
    std::initializer_list<std::initializer_list<const char*>> actions;
};

void appendSampleMembers(std::string& out, const char* indent,
                         std::initializer_list<const char*> names,
                         std::initializer_list<const char*> values) {
    auto value = values.begin();
    std::size_t i = 0;
    for (const char* name : names) {
        out.append("\r\n").append(indent).append("\"").append(name).append("\": \"");
        out.append(*value++).append(++i < names.size() ? "\"," : "\"");
    }
}

void appendSampleList(std::string& out, const char* key,
                      std::initializer_list<std::initializer_list<const char*>> items,
                      std::initializer_list<const char*> names, bool last) {
    out.append("\r\n\t\t\"").append(key).append("\": [{");
    bool first = true;
    for (const auto& item : items) {
        if (!first) {
            out.append("\r\n\t\t}, {");
        }
        first = false;
        appendSampleMembers(out, "\t\t\t", names, item);
    }
    out.append(last ? "\r\n\t\t}]" : "\r\n\t\t}],");
}

}  // namespace

std::string sampleConfig() {
    const std::initializer_list<SampleTask> tasks = {
        {{{"0", "crossfire.exe", "0"}, {"0", "hyxd.exe", "0"}, {"0", "tslgame.exe", "0"}},
         {{"", "listary.exe", "1"}, {"", "snipaste.exe", "1"}}},
        {{{"0", "crossfire.exe", "1"}, {"1", "hyxd.exe", "1"}, {"1", "tslgame.exe", "1"}},
         {{"C:\\\\Program Files\\\\Listary\\\\", "listary.exe", "0"},
          {"C:\\\\Program Files\\\\Snipaste\\\\Snipaste-2.3-Beta-x64\\\\", "snipaste.exe", "0"}}},
        {{{"0", "crossfire.exe", "1"}},
         {{"", "tphelper.exe", "1"},
          {"", "gameloader.exe", "1"},
          {"", "gamebar.exe", "1"},
          {"", "gamebarftserver.exe", "1"},
          {"", "gamebarft.exe", "1"},
          {"", "helper_main.exe", "1"},
          {"", "rail.exe", "1"},
          {"", "tcls_core.exe", "1"},
          {"", "wegame.exe", "1"},
          {"", "videoeditor.exe", "1"}}},
    };
    std::string out = "{\r\n\t\"period\": \"5000\",\r\n\t\"config\": [{";
    bool first = true;
    for (const SampleTask& task : tasks) {
        if (!first) {
            out.append("\r\n\t}, {");
        }
        first = false;
        out.append("\r\n\t\t\"enable\": \"true\",");
        appendSampleList(out, "condition", task.conditions,
                         {"conditionType", "conditionProcessName", "conditionProcessExist"}, false);
        appendSampleList(out, "action", task.actions,
                         {"targetProcessPath", "targetProcessName", "targetAction"}, true);
    }
    out.append("\r\n\t}]\r\n}");
    return out;
}

std::string decodeConfigBytes(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    const std::string text = isValidUtf8(bytes) ? std::string(bytes) : gbkToUtf8(bytes);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

bool readConfigText(std::string_view text, TaskTable& table, std::int32_t& interval,
                    const std::function<void(std::int32_t)>& onInterval) {
    table.clear();
    JsonDocument document;
    document.parse(text);
    const JsonValue& root = document.value();

    interval = textToInt(rereadText(memberOf(root, "period")));
    if (interval <= 0) {
        interval = kDefaultInterval;
    }
    if (onInterval) {
        onInterval(interval);
    }

    JsonValue configStorage;
    const JsonValue& config = reread(memberOf(root, "config"), configStorage);
    if (config.isArray()) {
        for (const JsonValue& element : config.asArray()) {
            // Each task, condition and action is read through two documents in turn, so a
            // string element is evaluated twice.
            JsonValue first;
            JsonValue second;
            const JsonValue& taskValue = reread(reread(element, first), second);
            Task task;
            task.enabled = asciiLower(rereadText(memberOf(taskValue, "enable"))) == "true";

            JsonValue conditionsStorage;
            const JsonValue& conditions =
                reread(memberOf(taskValue, "condition"), conditionsStorage);
            if (conditions.isArray()) {
                for (const JsonValue& c : conditions.asArray()) {
                    JsonValue s1;
                    JsonValue s2;
                    const JsonValue& item = reread(reread(c, s1), s2);
                    Condition condition;
                    condition.join =
                        static_cast<ConditionJoin>(textToInt(plainText(item, "conditionType")));
                    condition.processName = plainText(item, "conditionProcessName");
                    condition.presence = static_cast<ProcessPresence>(
                        textToInt(plainText(item, "conditionProcessExist")));
                    task.conditions.push_back(std::move(condition));
                }
            }
            JsonValue actionsStorage;
            const JsonValue& actions = reread(memberOf(taskValue, "action"), actionsStorage);
            if (actions.isArray()) {
                for (const JsonValue& a : actions.asArray()) {
                    JsonValue s1;
                    JsonValue s2;
                    const JsonValue& item = reread(reread(a, s1), s2);
                    Action action;
                    action.targetPath =
                        collapseBackslashPairs(plainText(item, "targetProcessPath"));
                    action.targetName = plainText(item, "targetProcessName");
                    action.kind =
                        static_cast<ActionKind>(textToInt(plainText(item, "targetAction")));
                    task.actions.push_back(std::move(action));
                }
            }
            table.append(std::move(task));
        }
    }
    return root.isObject();
}

std::string writeConfigText(const TaskTable& table, std::int32_t interval) {
    JsonValue::Object root;
    root.push_back(JsonMember{"period", textValue(intToText(interval))});
    if (!table.empty()) {
        JsonValue::Array tasks;
        tasks.reserve(table.tasks().size());
        for (const Task& task : table.tasks()) {
            JsonValue::Object members;
            members.push_back(JsonMember{"enable", textValue(task.enabled ? "true" : "false")});
            if (!task.conditions.empty()) {
                JsonValue::Array list;
                list.reserve(task.conditions.size());
                for (const Condition& c : task.conditions) {
                    list.push_back(objectOf(
                        {{"conditionType", textValue(intToText(static_cast<std::int32_t>(c.join)))},
                         {"conditionProcessName", textValue(c.processName)},
                         {"conditionProcessExist",
                          textValue(intToText(static_cast<std::int32_t>(c.presence)))}}));
                }
                members.push_back(JsonMember{"condition", JsonValue(std::move(list))});
            }
            if (!task.actions.empty()) {
                JsonValue::Array list;
                list.reserve(task.actions.size());
                for (const Action& a : task.actions) {
                    list.push_back(
                        objectOf({{"targetProcessPath",
                                   textValue(lengthenBackslashRuns(trimBlanks(a.targetPath)))},
                                  {"targetProcessName", textValue(a.targetName)},
                                  {"targetAction",
                                   textValue(intToText(static_cast<std::int32_t>(a.kind)))}}));
                }
                members.push_back(JsonMember{"action", JsonValue(std::move(list))});
            }
            tasks.emplace_back(std::move(members));
        }
        root.push_back(JsonMember{"config", JsonValue(std::move(tasks))});
    }
    return writeJson(JsonValue(std::move(root))).value_or(std::string());
}

}  // namespace vardex
