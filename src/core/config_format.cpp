#include "core/config_format.h"

#include <algorithm>
#include <initializer_list>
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

// Whether text with bytes that are no UTF-8 is UTF-8 all the same: more of its non-ASCII bytes
// form UTF-8 characters than stand alone. One stray byte in a UTF-8 file does not make it GBK;
// GBK text, whose byte pairs only now and then happen to form a UTF-8 character, stays GBK.
bool looksLikeUtf8(std::string_view bytes) {
    if (isValidUtf8(bytes)) {
        return true;
    }
    std::size_t inCharacters = 0;
    std::size_t stray = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t codePoint = 0;
        const std::size_t length = decodeUtf8Char(bytes, i, codePoint);
        if (length == 0) {
            ++stray;
            ++i;
        } else {
            inCharacters += length;
            i += length;
        }
    }
    return inCharacters > stray;
}

// Whether an object has no member but the named ones: a save writes only those.
bool knowsEveryMember(const JsonValue& object, std::initializer_list<std::string_view> names) {
    if (!object.isObject()) {
        return true;
    }
    return std::all_of(object.asObject().begin(), object.asObject().end(),
                       [&](const JsonMember& member) {
                           return std::find(names.begin(), names.end(), member.name) != names.end();
                       });
}

// Whether a member is missing or null (nothing to lose), or, taken out as the reader takes it,
// of the type the reader uses.
bool isNothingOr(const JsonValue* member, const JsonDocument& taken, JsonValue::Type type) {
    return member == nullptr || member->isNullish() || taken.value().type() == type;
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

DecodedConfig decodeConfigBytes(std::string_view bytes) {
    DecodedConfig decoded;
    const std::size_t zero = bytes.find('\0');
    if (zero != std::string_view::npos) {
        // Zero bytes and blanks behind the end are nothing; anything else is left unread.
        constexpr std::string_view kNothing("\0 \t\n\v\f\r", 7);
        decoded.whole = bytes.find_first_not_of(kNothing, zero) == std::string_view::npos;
        bytes = bytes.substr(0, zero);
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    std::string text;
    if (looksLikeUtf8(bytes)) {
        text = bytes;
    } else {
        text = legacyToUtf8(bytes);
        decoded.whole = false;  // saved as UTF-8: the file's own bytes are kept beside it
    }
    std::size_t pair = text.find("\r\n");
    if (pair == std::string::npos) {
        decoded.text = std::move(text);
        return decoded;
    }
    decoded.text.reserve(text.size());
    std::size_t start = 0;
    for (; pair != std::string::npos; start = pair + 2, pair = text.find("\r\n", start)) {
        decoded.text.append(text, start, pair - start);
    }
    decoded.text.append(text, start);
    return decoded;
}

bool readConfigText(std::string_view text, TaskTable& table, std::int32_t& interval,
                    const std::function<void(std::int32_t)>& onInterval, ConfigOptions* options) {
    table.clear();
    JsonDocument root;
    root.parse(text);
    // Blank text holds nothing to lose; any other text that is no object holds what no table can.
    bool whole = root.value().isObject() || isBlankLiteral(text);
    whole = knowsEveryMember(root.value(), {"period", "config", "notification", "detectImmediately",
                                            "exitGraceSeconds"}) &&
            whole;

    const JsonDocument period = root.getObject("period");
    whole = isNothingOr(root.value().find("period"), period, JsonValue::Type::Number) && whole;
    interval = textToInt(period.toText());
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
    // A list member: what it holds must be a list of objects with the given members.
    const auto readsWhole = [&whole](const JsonValue& parent, std::string_view name,
                                     const JsonDocument& list) {
        whole = isNothingOr(parent.find(name), list, JsonValue::Type::Array) && whole;
    };
    const auto itemReadsWhole = [&whole](const JsonValue& item,
                                         std::initializer_list<std::string_view> names) {
        whole = item.isObject() && knowsEveryMember(item, names) && whole;
        // Item members are read as texts exactly as stored: anything else reads as "".
        if (item.isObject()) {
            for (const JsonMember& member : item.asObject()) {
                whole = (member.value.isString() || member.value.isNull()) && whole;
            }
        }
    };
    const JsonDocument config = root.getObject("config");
    readsWhole(root.value(), "config", config);
    for (std::int32_t i = 0; i < config.count(); ++i) {
        const JsonDocument taskDoc = element(config, i);
        const JsonValue& taskValue = taskDoc.value();
        whole = taskValue.isObject() &&
                knowsEveryMember(taskValue, {"enable", "condition", "action"}) && whole;
        Task task;
        const JsonDocument enable = taskDoc.getObject("enable");
        whole = isNothingOr(taskValue.find("enable"), enable, JsonValue::Type::Boolean) && whole;
        task.enabled = asciiLower(enable.toText()) == "true";
        const JsonDocument conditions = taskDoc.getObject("condition");
        readsWhole(taskValue, "condition", conditions);
        task.conditions.reserve(conditions.count());
        for (std::int32_t j = 0; j < conditions.count(); ++j) {
            const JsonDocument item = element(conditions, j);
            itemReadsWhole(item.value(),
                           {"conditionType", "conditionProcessName", "conditionProcessExist"});
            Condition& condition = task.conditions.emplace_back();
            condition.join = static_cast<ConditionJoin>(textToInt(item.getText("conditionType")));
            condition.processName = item.getText("conditionProcessName");
            condition.presence =
                static_cast<ProcessPresence>(textToInt(item.getText("conditionProcessExist")));
        }
        const JsonDocument actions = taskDoc.getObject("action");
        readsWhole(taskValue, "action", actions);
        task.actions.reserve(actions.count());
        for (std::int32_t j = 0; j < actions.count(); ++j) {
            const JsonDocument item = element(actions, j);
            itemReadsWhole(item.value(),
                           {"targetProcessPath", "targetProcessName", "targetAction"});
            Action& action = task.actions.emplace_back();
            action.targetPath = collapseBackslashPairs(item.getText("targetProcessPath"));
            action.targetName = item.getText("targetProcessName");
            action.kind = static_cast<ActionKind>(textToInt(item.getText("targetAction")));
        }
        table.append(std::move(task));
    }
    // The program's own settings, after the document's members.
    const JsonDocument notification = root.getObject("notification");
    whole =
        isNothingOr(root.value().find("notification"), notification, JsonValue::Type::Boolean) &&
        whole;
    const JsonDocument immediate = root.getObject("detectImmediately");
    whole =
        isNothingOr(root.value().find("detectImmediately"), immediate, JsonValue::Type::Boolean) &&
        whole;
    const JsonDocument grace = root.getObject("exitGraceSeconds");
    whole =
        isNothingOr(root.value().find("exitGraceSeconds"), grace, JsonValue::Type::Number) && whole;
    if (options != nullptr) {
        *options = ConfigOptions{};
        options->notifications = asciiLower(notification.toText()) == "true";
        // Only false turns it off; whatever else stands there keeps the default.
        options->detection.immediate = immediate.toText() != "false";
        options->detection.exitGraceSeconds =
            std::clamp(textToInt(grace.toText()), 0, DetectionSettings::kMaxExitGraceSeconds);
    }
    return whole;
}

std::string writeConfigText(const TaskTable& table, std::int32_t interval,
                            const ConfigOptions& options) {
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
    if (options.notifications) {
        member("notification", "true");
    }
    if (!options.detection.immediate) {
        member("detectImmediately", "false");
    }
    if (options.detection.exitGraceSeconds != 0) {
        member("exitGraceSeconds", intToText(options.detection.exitGraceSeconds));
    }
    out.push_back('}');
    return out;
}

}  // namespace vardex
