// Fuzz target for everything that reads text from outside: the JSON document's reading, and the
// configuration file's load and save.
//
// Besides crashes, sanitizer reports and timeouts it checks four round trips:
// - an object or array, written and parsed again, writes the same text;
// - a value taken out of a document is the value its JSON text parses to (the document takes
//   values out without writing them);
// - a loaded table, saved and loaded again, is the same table (folders trimmed of blanks);
// - a second save of that table writes the same text as the first.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/config_format.h"
#include "core/json_document.h"
#include "core/json_text.h"
#include "core/text.h"

namespace {

using namespace vardex;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// What taking the value out must give: its JSON text read as a document of its own.
void checkTakenOut(const JsonDocument& taken, const JsonValue& value) {
    JsonDocument viaText;
    viaText.parse(writeJson(value).value_or(std::string()));
    check(taken.toText() == viaText.toText());
}

void fuzzDocument(std::string_view bytes) {
    JsonDocument doc;
    doc.parse(bytes);
    const JsonValue& root = doc.value();
    if (root.isObject() || root.isArray()) {
        const std::string text = doc.toText();
        JsonDocument again;
        check(again.parse(text));
        check(again.toText() == text);
    }
    checkTakenOut(doc.getObject(""), root);
    if (root.isObject()) {
        for (const JsonMember& member : root.asObject()) {
            if (member.name.empty()) {
                continue;  // the empty name stands for the document itself
            }
            const JsonDocument taken = doc.getObject(member.name);
            checkTakenOut(taken, member.value);
            taken.count();
            check(doc.getText(member.name) ==
                  (member.value.isString() ? member.value.asString() : std::string()));
        }
    } else if (root.isArray()) {
        for (std::size_t i = 0; i < root.asArray().size(); ++i) {
            checkTakenOut(doc.getElementObject(i), root.asArray()[i]);
        }
        check(doc.count() == static_cast<std::int32_t>(root.asArray().size()));
    }
    // The first line is used as a member name.
    const std::string_view name = bytes.substr(0, std::min<std::size_t>(bytes.find('\n'), 64));
    doc.getObject(name).getObject("").toText();
    doc.getText(name);
}

void fuzzConfig(std::string_view bytes) {
    TaskTable first;
    std::int32_t interval = 0;
    readConfigText(decodeConfigBytes(bytes).text, first, interval);
    check(interval > 0);
    const std::string saved = writeConfigText(first, interval);

    TaskTable second;
    std::int32_t secondInterval = 0;
    // What a save writes, a load reads whole.
    const DecodedConfig decoded = decodeConfigBytes(saved);
    check(decoded.whole);
    check(readConfigText(decoded.text, second, secondInterval));
    check(secondInterval == interval);
    check(second.count() == first.count());
    for (std::int32_t i = 1; i <= first.count(); ++i) {
        Task expected = first.at(i);
        for (Action& action : expected.actions) {
            action.targetPath = trimBlanks(action.targetPath);
        }
        check(second.at(i) == expected);
    }
    check(writeConfigText(second, secondInterval) == saved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzzDocument(bytes);
    fuzzConfig(bytes);
    return 0;
}
