// Fuzz target for everything that reads text from outside: the JSON document's parse and path
// operations, and the configuration file's load and save.
//
// Besides crashes, sanitizer reports and timeouts it checks three round trips:
// - an object or array, written and parsed again, writes the same text;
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
#include "core/text.h"

namespace {

using namespace vardex;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void fuzzDocument(std::string_view bytes) {
    JsonDocument doc;
    doc.parse(bytes);
    if (doc.value().isObject() || doc.value().isArray()) {
        const std::string text = doc.toText();
        JsonDocument again;
        check(again.parse(text));
        check(again.toText() == text);
    }

    // The first line is used as a path, the rest as a value for the operations that take them.
    const std::size_t lineEnd = bytes.find('\n');
    const std::string_view path = bytes.substr(0, std::min<std::size_t>(lineEnd, 64));
    const std::string_view value =
        lineEnd == std::string_view::npos ? std::string_view() : bytes.substr(lineEnd + 1);
    std::string resolved(path);
    doc.resolvePath(resolved);
    doc.typeOf(path);
    doc.count(path);
    doc.getText(path, false);
    doc.getText(path, true);
    doc.getObject(path).toText();
    doc.getElementObject(0, path).toText();
    doc.setValue(path, value, false);
    doc.setValue(path, value, true);
    doc.push(value, path, true);
    doc.push(value, path, false);
    doc.setElement(1, path, value, true);
    doc.setExpression(path, value);
    doc.removeElement(-1, path);
    std::vector<std::string> names;
    doc.memberNames(names, "");
    doc.getNumber(path);
    doc.toText();
    doc.removeMember(path);
}

void fuzzConfig(std::string_view bytes) {
    TaskTable first;
    std::int32_t interval = 0;
    readConfigText(decodeConfigBytes(bytes), first, interval);
    check(interval > 0);
    const std::string saved = writeConfigText(first, interval);

    TaskTable second;
    std::int32_t secondInterval = 0;
    check(readConfigText(decodeConfigBytes(saved), second, secondInterval));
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
