/*
 * Checks the config file format end to end: writeConfigText turns a TaskTable, an interval and
 * optional ConfigOptions into compact JSON whose values are all quoted texts, and readConfigText
 * goes the other way. readConfigText fills a table, an interval and optional options, reports the
 * interval to an optional callback, and returns whether nothing in the text would be lost by a
 * save. Before reading, raw file bytes pass through decodeConfigBytes, which yields text and its
 * own lossless flag; the load helper chains both steps the way a file is opened. The tests pin
 * exact output bytes, the layout of sampleConfig, lenient fallbacks for odd member values,
 * backslash and encoding handling, and the detection settings.
 */
#include "core/config_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vardex {
namespace {

// Builds a Condition in its field order: join, name, presence, then an empty fourth text, so tests
// can compare whole structs with operator==.
Condition condition(ConditionJoin join, std::string name, ProcessPresence presence) {
    return Condition{join, std::move(name), presence, ""};
}

// Takes kind first so call sites read like the file, but fills Action in its own field order:
// name, path, kind, then an empty fourth text.
Action action(ActionKind kind, std::string path, std::string name) {
    return Action{std::move(name), std::move(path), kind, ""};
}

// Appends in vector order; the table is addressed from 1, so the first task here is table.at(1) in
// the tests below.
TaskTable tableOf(std::vector<Task> tasks) {
    TaskTable table;
    for (Task& t : tasks) {
        table.append(std::move(t));
    }
    return table;
}

// The two lossless flags are kept apart so a test can see the result of each step, while whole()
// needs both.
struct Loaded {
    TaskTable table;
    // Starts at 0 so a test sees that the read, not the initializer, set the value.
    std::int32_t interval = 0;
    bool decodedWhole = false;
    bool readWhole = false;
    // Everything the file held is in the table: a save loses nothing.
    bool whole() const { return decodedWhole && readWhole; }
};

// Runs the same two steps a file load does: bytes to text with decodeConfigBytes, then text to
// table and interval with readConfigText.
Loaded load(std::string_view fileBytes) {
    Loaded result;
    const DecodedConfig decoded = decodeConfigBytes(fileBytes);
    result.decodedWhole = decoded.whole;
    result.readWhole = readConfigText(decoded.text, result.table, result.interval);
    return result;
}

// Splits only on CR LF, so a lone LF or CR stays inside a line. The remainder is always pushed:
// "a\r\nb" gives {"a", "b"}, a trailing CR LF gives a final empty line, and "" gives one empty
// line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // start moves to pos + 2 to step over both separator bytes before the next search.
    for (std::size_t pos; (pos = text.find("\r\n", start)) != std::string::npos; start = pos + 2) {
        lines.push_back(text.substr(start, pos - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

// The compact form the writer produces: no blanks between tokens, numbers and flags as quoted
// texts, path backslashes doubled by JSON escaping, and the path ending in a separator.
const char kExampleFile[] =
    "{\"period\":\"5000\",\"config\":[{\"enable\":\"true\",\"condition\":[{\"conditionType\":\"0\","
    "\"conditionProcessName\":\"crossfire.exe\",\"conditionProcessExist\":\"0\"}],\"action\":[{"
    "\"targetProcessPath\":\"\",\"targetProcessName\":\"listary.exe\",\"targetAction\":\"1\"},{"
    "\"targetProcessPath\":\"C:\\\\Program Files\\\\Snipaste\\\\Snipaste-2.3-Beta-x64\\\\\","
    "\"targetProcessName\":\"snipaste.exe\",\"targetAction\":\"0\"}]}]}";

// The in-memory twin of kExampleFile. Matching the two shows the mapping: ConditionJoin::Or is
// "0", ProcessPresence::Exists is "0", ActionKind::End is "1" and ActionKind::Start is "0".
TaskTable exampleTable() {
    Task task;
    task.enabled = true;
    task.conditions = {condition(ConditionJoin::Or, "crossfire.exe", ProcessPresence::Exists)};
    task.actions = {action(ActionKind::End, "", "listary.exe"),
                    action(ActionKind::Start,
                           "C:\\Program Files\\Snipaste\\Snipaste-2.3-Beta-x64\\", "snipaste.exe")};
    return tableOf({task});
}

// The file must match byte for byte on write, and on read must give the same tasks with both
// lossless flags set.
TEST(ConfigFormatTest, ExampleTableWritesExactlyTheExampleFileAndReadsBack) {
    const TaskTable table = exampleTable();
    EXPECT_EQ(writeConfigText(table, 5000), kExampleFile);
    const Loaded loaded = load(kExampleFile);
    EXPECT_TRUE(loaded.whole());
    EXPECT_EQ(loaded.interval, 5000);
    EXPECT_EQ(loaded.table.tasks(), table.tasks());
}

// With no tasks, the "config" member is left out entirely; a task with no lists writes only
// "enable", and reading such a task gives empty condition and action lists.
TEST(ConfigFormatTest, EmptyTableAndTaskWithoutListsLeaveTheirMembersOut) {
    EXPECT_EQ(writeConfigText(TaskTable(), 5000), "{\"period\":\"5000\"}");
    const Loaded loaded = load("{\"period\":\"300\",\"config\":[{\"enable\":\"false\"}]}");
    ASSERT_EQ(loaded.table.count(), 1);
    EXPECT_TRUE(loaded.table.at(1).conditions.empty());
    EXPECT_TRUE(loaded.table.at(1).actions.empty());
    // Writing back what was read reproduces the input exactly, including the period of 300.
    EXPECT_EQ(writeConfigText(loaded.table, loaded.interval),
              "{\"period\":\"300\",\"config\":[{\"enable\":\"false\"}]}");
}

// "notification" goes after "config" as the last root member and only when it is on.
TEST(ConfigFormatTest, NotificationChoiceFollowsConfigAndIsWrittenOnlyWhenOn) {
    ConfigOptions on;
    on.notifications = true;
    // Off, the program's own default, leaves the file exactly as it always was.
    EXPECT_EQ(writeConfigText(exampleTable(), 5000, ConfigOptions{}), kExampleFile);
    const std::string example(kExampleFile);
    // Drops the closing brace of the example and appends the member and a new brace.
    const std::string withNotification =
        example.substr(0, example.size() - 1) + ",\"notification\":\"true\"}";
    EXPECT_EQ(writeConfigText(exampleTable(), 5000, on), withNotification);
    EXPECT_EQ(writeConfigText(TaskTable(), 300, on),
              "{\"period\":\"300\",\"notification\":\"true\"}");

    TaskTable table;
    std::int32_t interval = 0;
    ConfigOptions read;
    // The fourth argument is the interval callback, left empty here; the fifth receives the
    // settings read.
    ASSERT_TRUE(readConfigText(withNotification, table, interval, {}, &read));
    EXPECT_EQ(read, on);
    EXPECT_EQ(table.tasks(), exampleTable().tasks());
}

// Only a JSON true or the exact text "true" turns notifications on; other spellings, "1" and
// unparseable text all read as off.
TEST(ConfigFormatTest, NotificationIsReadAsAFlag) {
    struct Case {
        const char* file;
        bool notifications;
    };
    const Case cases[] = {
        {"{\"period\":\"5000\"}", false},
        {"{\"period\":\"5000\",\"notification\":\"true\"}", true},
        {"{\"notification\":true}", true},
        {"{\"notification\":\"false\"}", false},
        {"{\"notification\":\"TRUE\"}", false},
        {"{\"notification\":\"1\"}", false},
        {"not json", false},
    };
    for (const Case& c : cases) {
        TaskTable table;
        std::int32_t interval = 0;
        // Whatever was there before the read does not survive it.
        ConfigOptions options;
        // Each case starts from the opposite of its expected value, so a read that left the field
        // alone would fail.
        options.notifications = !c.notifications;
        // The return value is not checked here; "not json" is still expected to set the flag to
        // off.
        readConfigText(c.file, table, interval, {}, &options);
        EXPECT_EQ(options.notifications, c.notifications) << c.file;
    }
}

// Checks sampleConfig's shape without listing it: CR LF endings, no break after the last line, 100
// lines, and tab indents of one to three.
TEST(ConfigFormatTest, SampleIsLaidOutLineByLine) {
    const std::string sample = sampleConfig();
    // The first LF is one past the first CR LF, so at least the first line break is a CR LF pair.
    EXPECT_EQ(sample.find('\n'), sample.find("\r\n") + 1);
    EXPECT_FALSE(sample.ends_with("\n"));
    const std::vector<std::string> lines = splitLines(sample);
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines[0], "{");
    EXPECT_EQ(lines[1], "\t\"period\": \"5000\",");
    EXPECT_EQ(lines[2], "\t\"config\": [{");
    EXPECT_EQ(lines[3], "\t\t\"enable\": \"true\",");
    EXPECT_EQ(lines[4], "\t\t\"condition\": [{");
    EXPECT_EQ(lines[5], "\t\t\t\"conditionType\": \"0\",");
    EXPECT_EQ(lines[6], "\t\t\t\"conditionProcessName\": \"crossfire.exe\",");
    EXPECT_EQ(lines[7], "\t\t\t\"conditionProcessExist\": \"0\"");
    EXPECT_EQ(lines[8], "\t\t}, {");
    EXPECT_EQ(lines[16], "\t\t}],");
    EXPECT_EQ(lines[17], "\t\t\"action\": [{");
    EXPECT_EQ(lines[18], "\t\t\t\"targetProcessPath\": \"\",");
    EXPECT_EQ(lines[25], "\t\t}]");
    EXPECT_EQ(lines[26], "\t}, {");
    EXPECT_EQ(lines[42], "\t\t\t\"targetProcessPath\": \"C:\\\\Program Files\\\\Listary\\\\\",");
    EXPECT_EQ(lines[46],
              "\t\t\t\"targetProcessPath\": "
              "\"C:\\\\Program Files\\\\Snipaste\\\\Snipaste-2.3-Beta-x64\\\\\",");
    EXPECT_EQ(lines[98], "\t}]");
    EXPECT_EQ(lines[99], "}");
    // Skips the opening and closing braces, which carry no indent.
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        // For a line of tabs only this is npos, which then fails the check against 3.
        const std::size_t tabs = line.find_first_not_of('\t');
        SCOPED_TRACE(line);
        ASSERT_GE(tabs, 1u);
        ASSERT_LE(tabs, 3u);
        // A member line starts with a quote and does not open a list. It is the last member of its
        // object when the next line holds a closing brace; for example lines[7] is followed by
        // "\t\t}, {" and so ends in a quote, not a comma.
        if (line[tabs] == '"' && !line.ends_with("[{")) {
            // A member: key, colon, one blank, value in quotes; a comma except for the last.
            const bool last = lines[i + 1].find('}') != std::string::npos;
            EXPECT_NE(line.find("\": "), std::string::npos);
            EXPECT_EQ(line.back(), last ? '"' : ',');
        }
    }
}

// The sample byte for byte: these 100 lines joined by CR LF, with no line break after the last.
TEST(ConfigFormatTest, SampleIsExactlyTheseLines) {
    // Three tasks: the second's conditions use type "1" and exist "1", and the third has ten
    // actions, which the load test below relies on.
    const char* const lines[] = {
        "{",
        "\t\"period\": \"5000\",",
        "\t\"config\": [{",
        "\t\t\"enable\": \"true\",",
        "\t\t\"condition\": [{",
        "\t\t\t\"conditionType\": \"0\",",
        "\t\t\t\"conditionProcessName\": \"crossfire.exe\",",
        "\t\t\t\"conditionProcessExist\": \"0\"",
        "\t\t}, {",
        "\t\t\t\"conditionType\": \"0\",",
        "\t\t\t\"conditionProcessName\": \"hyxd.exe\",",
        "\t\t\t\"conditionProcessExist\": \"0\"",
        "\t\t}, {",
        "\t\t\t\"conditionType\": \"0\",",
        "\t\t\t\"conditionProcessName\": \"tslgame.exe\",",
        "\t\t\t\"conditionProcessExist\": \"0\"",
        "\t\t}],",
        "\t\t\"action\": [{",
        "\t\t\t\"targetProcessPath\": \"\",",
        "\t\t\t\"targetProcessName\": \"listary.exe\",",
        "\t\t\t\"targetAction\": \"1\"",
        "\t\t}, {",
        "\t\t\t\"targetProcessPath\": \"\",",
        "\t\t\t\"targetProcessName\": \"snipaste.exe\",",
        "\t\t\t\"targetAction\": \"1\"",
        "\t\t}]",
        "\t}, {",
        "\t\t\"enable\": \"true\",",
        "\t\t\"condition\": [{",
        "\t\t\t\"conditionType\": \"0\",",
        "\t\t\t\"conditionProcessName\": \"crossfire.exe\",",
        "\t\t\t\"conditionProcessExist\": \"1\"",
        "\t\t}, {",
        "\t\t\t\"conditionType\": \"1\",",
        "\t\t\t\"conditionProcessName\": \"hyxd.exe\",",
        "\t\t\t\"conditionProcessExist\": \"1\"",
        "\t\t}, {",
        "\t\t\t\"conditionType\": \"1\",",
        "\t\t\t\"conditionProcessName\": \"tslgame.exe\",",
        "\t\t\t\"conditionProcessExist\": \"1\"",
        "\t\t}],",
        "\t\t\"action\": [{",
        "\t\t\t\"targetProcessPath\": \"C:\\\\Program Files\\\\Listary\\\\\",",
        "\t\t\t\"targetProcessName\": \"listary.exe\",",
        "\t\t\t\"targetAction\": \"0\"",
        "\t\t}, {",
        "\t\t\t\"targetProcessPath\": \"C:\\\\Program "
        "Files\\\\Snipaste\\\\Snipaste-2.3-Beta-x64\\\\\",",
        "\t\t\t\"targetProcessName\": \"snipaste.exe\",",
        "\t\t\t\"targetAction\": \"0\"",
        "\t\t}]",
        "\t}, {",
        "\t\t\"enable\": \"true\",",
        "\t\t\"condition\": [{",
        "\t\t\t\"conditionType\": \"0\",",
        "\t\t\t\"conditionProcessName\": \"crossfire.exe\",",
        "\t\t\t\"conditionProcessExist\": \"1\"",
        "\t\t}],",
        "\t\t\"action\": [{",
        "\t\t\t\"targetProcessPath\": \"\",",
        "\t\t\t\"targetProcessName\": \"tphelper.exe\",",
        "\t\t\t\"targetAction\": \"1\"",
        "\t\t}, {",
        "\t\t\t\"targetProcessPath\": \"\",",
        "\t\t\t\"targetProcessName\": \"gameloader.exe\",",
        "\t\t\t\"targetAction\": \"1\"",
        "\t\t}, {",
        "\t\t\t\"targetProcessPath\": \"\",",
        "\t\t\t\"targetProcessName\": \"gamebar.exe\",",
        "\t\t\t\"targetAction\": \"1\"",
        "\t\t}, {",
        "\t\t\t\"targetProcessPath\": \"\",",
        "\t\t\t\"targetProcessName\": \"gamebarftserver.exe\",",
        "\t\t\t\"targetAction\": \"1\"",
        "\t\t}, {",
        "\t\t\t\"targetProcessPath\": \"\",",
        "\t\t\t\"targetProcessName\": \"gamebarft.exe\",",
        "\t\t\t\"targetAction\": \"1\"",
        "\t\t}, {",
        "\t\t\t\"targetProcessPath\": \"\",",
        "\t\t\t\"targetProcessName\": \"helper_main.exe\",",
        "\t\t\t\"targetAction\": \"1\"",
        "\t\t}, {",
        "\t\t\t\"targetProcessPath\": \"\",",
        "\t\t\t\"targetProcessName\": \"rail.exe\",",
        "\t\t\t\"targetAction\": \"1\"",
        "\t\t}, {",
        "\t\t\t\"targetProcessPath\": \"\",",
        "\t\t\t\"targetProcessName\": \"tcls_core.exe\",",
        "\t\t\t\"targetAction\": \"1\"",
        "\t\t}, {",
        "\t\t\t\"targetProcessPath\": \"\",",
        "\t\t\t\"targetProcessName\": \"wegame.exe\",",
        "\t\t\t\"targetAction\": \"1\"",
        "\t\t}, {",
        "\t\t\t\"targetProcessPath\": \"\",",
        "\t\t\t\"targetProcessName\": \"videoeditor.exe\",",
        "\t\t\t\"targetAction\": \"1\"",
        "\t\t}]",
        "\t}]",
        "}",
    };
    std::string expected;
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        // CR LF goes before each line but the first, so no break follows the last line.
        expected.append(i == 0 ? "" : "\r\n").append(lines[i]);
    }
    ASSERT_EQ(std::size(lines), 100u);
    EXPECT_EQ(sampleConfig(), expected);
}

// The laid-out sample reads into three tasks, and a save turns it into the compact single-line
// form with the same member order.
TEST(ConfigFormatTest, SampleLoadsThreeTasksAndSavesAsOneLine) {
    const Loaded loaded = load(sampleConfig());
    ASSERT_TRUE(loaded.whole());
    EXPECT_EQ(loaded.interval, 5000);
    ASSERT_EQ(loaded.table.count(), 3);
    const Task& second = loaded.table.at(2);
    EXPECT_TRUE(second.enabled);
    ASSERT_EQ(second.conditions.size(), 3u);
    // conditionType "1" reads as ConditionJoin::And and conditionProcessExist "1" as
    // ProcessPresence::NotExists.
    EXPECT_EQ(second.conditions[1],
              condition(ConditionJoin::And, "hyxd.exe", ProcessPresence::NotExists));
    ASSERT_EQ(second.actions.size(), 2u);
    // targetAction "0" reads as ActionKind::Start; the path keeps its single separators and
    // trailing one.
    EXPECT_EQ(second.actions[1],
              action(ActionKind::Start, "C:\\Program Files\\Snipaste\\Snipaste-2.3-Beta-x64\\",
                     "snipaste.exe"));
    const Task& third = loaded.table.at(3);
    // The tenth action, index 9, has targetAction "1", read as ActionKind::End.
    ASSERT_EQ(third.actions.size(), 10u);
    EXPECT_EQ(third.actions[9], action(ActionKind::End, "", "videoeditor.exe"));

    // The two-argument write adds no settings members, so the saved text ends right after the
    // config list.
    const std::string saved = writeConfigText(loaded.table, loaded.interval);
    const std::string expected =
        "{\"period\":\"5000\",\"config\":["
        "{\"enable\":\"true\",\"condition\":["
        "{\"conditionType\":\"0\",\"conditionProcessName\":\"crossfire.exe\","
        "\"conditionProcessExist\":\"0\"},"
        "{\"conditionType\":\"0\",\"conditionProcessName\":\"hyxd.exe\",\"conditionProcessExist\":"
        "\"0\"},"
        "{\"conditionType\":\"0\",\"conditionProcessName\":\"tslgame.exe\","
        "\"conditionProcessExist\":\"0\"}],"
        "\"action\":["
        "{\"targetProcessPath\":\"\",\"targetProcessName\":\"listary.exe\",\"targetAction\":\"1\"},"
        "{\"targetProcessPath\":\"\",\"targetProcessName\":\"snipaste.exe\",\"targetAction\":\"1\"}"
        "]},"
        "{\"enable\":\"true\",\"condition\":["
        "{\"conditionType\":\"0\",\"conditionProcessName\":\"crossfire.exe\","
        "\"conditionProcessExist\":\"1\"},"
        "{\"conditionType\":\"1\",\"conditionProcessName\":\"hyxd.exe\",\"conditionProcessExist\":"
        "\"1\"},"
        "{\"conditionType\":\"1\",\"conditionProcessName\":\"tslgame.exe\","
        "\"conditionProcessExist\":\"1\"}],"
        "\"action\":["
        "{\"targetProcessPath\":\"C:\\\\Program "
        "Files\\\\Listary\\\\\",\"targetProcessName\":\"listary.exe\",\"targetAction\":\"0\"},"
        "{\"targetProcessPath\":\"C:\\\\Program "
        "Files\\\\Snipaste\\\\Snipaste-2.3-Beta-x64\\\\\",\"targetProcessName\":\"snipaste.exe\","
        "\"targetAction\":\"0\"}]},"
        "{\"enable\":\"true\",\"condition\":["
        "{\"conditionType\":\"0\",\"conditionProcessName\":\"crossfire.exe\","
        "\"conditionProcessExist\":\"1\"}],"
        "\"action\":["
        "{\"targetProcessPath\":\"\",\"targetProcessName\":\"tphelper.exe\",\"targetAction\":\"1\"}"
        ","
        "{\"targetProcessPath\":\"\",\"targetProcessName\":\"gameloader.exe\",\"targetAction\":"
        "\"1\"},"
        "{\"targetProcessPath\":\"\",\"targetProcessName\":\"gamebar.exe\",\"targetAction\":\"1\"},"
        "{\"targetProcessPath\":\"\",\"targetProcessName\":\"gamebarftserver.exe\","
        "\"targetAction\":\"1\"},"
        "{\"targetProcessPath\":\"\",\"targetProcessName\":\"gamebarft.exe\",\"targetAction\":"
        "\"1\"},"
        "{\"targetProcessPath\":\"\",\"targetProcessName\":\"helper_main.exe\",\"targetAction\":"
        "\"1\"},"
        "{\"targetProcessPath\":\"\",\"targetProcessName\":\"rail.exe\",\"targetAction\":\"1\"},"
        "{\"targetProcessPath\":\"\",\"targetProcessName\":\"tcls_core.exe\",\"targetAction\":"
        "\"1\"},"
        "{\"targetProcessPath\":\"\",\"targetProcessName\":\"wegame.exe\",\"targetAction\":\"1\"},"
        "{\"targetProcessPath\":\"\",\"targetProcessName\":\"videoeditor.exe\",\"targetAction\":"
        "\"1\"}]}]}";
    EXPECT_EQ(saved, expected);
}

// How one member of a hand-written file reads.
struct MemberCase {
    // A complete file text, often built with the TASK macro below.
    const char* file;
    // The expected interval, which falls back to 5000 when the period cannot be used.
    std::int32_t interval;
    bool enabled;
    // join, presence and kind are compared as the integers of their enums, so a case can expect 0
    // for a member that is missing or of the wrong type.
    std::int32_t join;
    const char* processName;
    std::int32_t presence;
    const char* targetPath;
    std::int32_t kind;
    // Whether everything the file held is kept: a member of a type the reader does not use is
    // read as nothing, and a save would lose it.
    bool whole;
};

// Runs ReadsAsTheLoadRulesSay once per MemberCase in the Cases list.
class MemberFallbackTest : public ::testing::TestWithParam<MemberCase> {};

// Each case must still give exactly one task with one condition and one action, whatever its odd
// members do.
TEST_P(MemberFallbackTest, ReadsAsTheLoadRulesSay) {
    const MemberCase& c = GetParam();
    const Loaded loaded = load(c.file);
    EXPECT_EQ(loaded.interval, c.interval);
    ASSERT_EQ(loaded.table.count(), 1);
    const Task& task = loaded.table.at(1);
    EXPECT_EQ(task.enabled, c.enabled);
    ASSERT_EQ(task.conditions.size(), 1u);
    EXPECT_EQ(static_cast<std::int32_t>(task.conditions[0].join), c.join);
    EXPECT_EQ(task.conditions[0].processName, c.processName);
    EXPECT_EQ(static_cast<std::int32_t>(task.conditions[0].presence), c.presence);
    ASSERT_EQ(task.actions.size(), 1u);
    EXPECT_EQ(task.actions[0].targetPath, c.targetPath);
    EXPECT_EQ(static_cast<std::int32_t>(task.actions[0].kind), c.kind);
    EXPECT_EQ(loaded.whole(), c.whole);
}

// Expands to the "config" member with one task and closes the root object; the caller opens the
// root and may add a period. The enable argument carries its own trailing comma, or is empty to
// leave "enable" out.
#define TASK(enable, cond, act) \
    "\"config\":[{" enable "\"condition\":[{" cond "}],\"action\":[{" act "}]}]}"
// Type "1" and exist "1", which read back as 1 and 1 in the expected columns.
#define GOOD_COND \
    "\"conditionType\":\"1\",\"conditionProcessName\":\"a.exe\",\"conditionProcessExist\":\"1\""
// No targetProcessName, so each case expects an empty name; targetAction "2" is expected as kind
// 2.
#define GOOD_ACT "\"targetProcessPath\":\"p\",\"targetAction\":\"2\""
// A full task object for use inside a config list.
#define GOOD_TASK \
    "{\"enable\":\"true\",\"condition\":[{" GOOD_COND "}],\"action\":[{" GOOD_ACT "}]}"

// Worked fallbacks: "3000" gives 3000; "0", "-5", "abc", "'3000'" and a missing period give 5000;
// 4000 as a number is accepted; "2500.7" truncates to 2500; "1e3" gives 1000 and "0x10" gives 16.
// Enable is on for "true", a JSON true and " true ", and off for "TRUE", "1", "'true'" and when
// missing. Each row whose whole is false holds an enable or period value the reader could only
// fall back on.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemberFallbackTest,
    ::testing::Values(
        MemberCase{"{\"period\":\"3000\"," TASK("\"enable\":\"true\",", GOOD_COND, GOOD_ACT), 3000,
                   true, 1, "a.exe", 1, "p", 2, true},
        MemberCase{"{\"period\":\"0\"," TASK("\"enable\":true,", GOOD_COND, GOOD_ACT), 5000, true,
                   1, "a.exe", 1, "p", 2, true},
        MemberCase{"{\"period\":\"-5\"," TASK("\"enable\":\"TRUE\",", GOOD_COND, GOOD_ACT), 5000,
                   false, 1, "a.exe", 1, "p", 2, false},
        MemberCase{"{\"period\":4000," TASK("\"enable\":\"1\",", GOOD_COND, GOOD_ACT), 4000, false,
                   1, "a.exe", 1, "p", 2, false},
        MemberCase{"{\"period\":\"2500.7\"," TASK("\"enable\":\"false\",", GOOD_COND, GOOD_ACT),
                   2500, false, 1, "a.exe", 1, "p", 2, true},
        MemberCase{"{\"period\":\"1e3\"," TASK("\"enable\":\" true \",", GOOD_COND, GOOD_ACT), 1000,
                   true, 1, "a.exe", 1, "p", 2, true},
        MemberCase{"{\"period\":\"0x10\"," TASK("\"enable\":\"'true'\",", GOOD_COND, GOOD_ACT), 16,
                   false, 1, "a.exe", 1, "p", 2, false},
        MemberCase{"{\"period\":\"abc\"," TASK("", GOOD_COND, GOOD_ACT), 5000, false, 1, "a.exe", 1,
                   "p", 2, false},
        MemberCase{"{\"period\":\"'3000'\"," TASK("\"enable\":\"true\",", GOOD_COND, GOOD_ACT),
                   5000, true, 1, "a.exe", 1, "p", 2, false},
        MemberCase{"{" TASK("\"enable\":\"true\",", GOOD_COND, GOOD_ACT), 5000, true, 1, "a.exe", 1,
                   "p", 2, true},
        // Numbers are no texts: they read as 0 and the empty text.
        MemberCase{
            "{" TASK("\"enable\":\"true\",",
                     "\"conditionType\":1,\"conditionProcessName\":5,"
                     "\"conditionProcessExist\":1",
                     "\"targetProcessPath\":7,\"targetProcessName\":\"n\",\"targetAction\":2"),
            5000, true, 0, "", 0, "", 0, false},
        // Missing members read as 0 and the empty text; full-width digits count.
        MemberCase{"{" TASK("\"enable\":\"true\",", "\"conditionType\":\" \xEF\xBC\x91\"", ""),
                   5000, true, 1, "", 0, "", 0, true}));

// Here "config" is a JSON string holding a list, and its second element is a string holding a task
// written with single quotes; both are parsed, giving two tasks and a condition named "b.exe".
TEST(ConfigFormatTest, ListsAndTasksGivenAsTextsAreReadAsLiterals) {
    // A string member holding a literal counts as that literal, as when read through a document.
    const Loaded loaded = load(
        "{\"period\":\"1000\",\"config\":\"[{\\\"enable\\\":\\\"true\\\"}, "
        "\\\"{'enable':'true','condition':[{'conditionProcessName':'b.exe'}]}\\\"]\"}");
    EXPECT_EQ(loaded.interval, 1000);
    ASSERT_EQ(loaded.table.count(), 2);
    EXPECT_TRUE(loaded.table.at(1).enabled);
    ASSERT_EQ(loaded.table.at(2).conditions.size(), 1u);
    EXPECT_EQ(loaded.table.at(2).conditions[0].processName, "b.exe");
}

// Text that cannot be read empties the table and sets the interval to 5000, and the callback still
// reports that 5000.
TEST(ConfigFormatTest, UnreadableTextsGiveNoTasksAndTheDefaultInterval) {
    struct Case {
        const char* text;
        bool whole;  // blank text holds nothing that a save could lose
    };
    const Case cases[] = {
        {"", true},       {"   ", true},   {"not json", false}, {"{\"period\":", false},
        {"[1,2]", false}, {"null", false}, {"\"x\"", false}};
    for (const Case& c : cases) {
        // Starts with one task so the test proves the read clears what was there.
        TaskTable table = exampleTable();
        std::int32_t interval = 0;
        std::int32_t seen = 0;
        // The callback records the interval it is handed; the return value must match the case's
        // lossless flag.
        EXPECT_EQ(readConfigText(c.text, table, interval, [&](std::int32_t v) { seen = v; }),
                  c.whole)
            << c.text;
        EXPECT_TRUE(table.empty()) << c.text;
        EXPECT_EQ(interval, 5000) << c.text;
        EXPECT_EQ(seen, 5000) << c.text;
    }
}

// Each case checks only the return value: true when every member was understood, false when
// something would be dropped by a save.
TEST(ConfigFormatTest, MembersOfTheWrongShapeOrUnknownToTheReaderAreNotKept) {
    // The reader passes over them; a save would drop them, so the read says it was not whole.
    struct Case {
        const char* what;
        const char* text;
        bool whole;
    };
    const Case cases[] = {
        {"everything known", "{\"period\":\"5000\",\"config\":[" GOOD_TASK "]}", true},
        {"null members are nothing", "{\"period\":null,\"config\":null}", true},
        {"the tasks as an object", "{\"config\":{\"enable\":\"true\"}}", false},
        {"a task that is no object", "{\"config\":[" GOOD_TASK ",5]}", false},
        {"a condition list as a text", "{\"config\":[{\"condition\":\"a.exe\"}]}", false},
        {"an action list as an object", "{\"config\":[{\"action\":{}}]}", false},
        {"a condition that is no object", "{\"config\":[{\"condition\":[\"a.exe\"]}]}", false},
        {"an unknown root member", "{\"period\":\"5000\",\"theme\":\"dark\"}", false},
        {"the program's own settings", "{\"period\":\"5000\",\"notification\":\"true\"}", true},
        {"a setting of the wrong shape", "{\"notification\":[]}", false},
        {"an unknown task member", "{\"config\":[{\"enable\":\"true\",\"name\":\"x\"}]}", false},
        {"an unknown action member",
         "{\"config\":[{\"action\":[{\"targetProcessName\":\"a\",\"args\":\"-x\"}]}]}", false},
    };
    for (const Case& c : cases) {
        TaskTable table;
        std::int32_t interval = 0;
        // A null member counts as absent and keeps the read lossless, while a wrong shape or an
        // unknown key anywhere returns false.
        EXPECT_EQ(readConfigText(c.text, table, interval), c.whole) << c.what;
    }
}

// The callback runs after the table is cleared but before any task is appended, so the one example
// task appears only after it returns.
TEST(ConfigFormatTest, IntervalIsReportedBeforeAnyTaskIsRead) {
    TaskTable table = exampleTable();
    std::int32_t interval = 0;
    // -1 stays if the callback never runs, which the check against 0 would catch.
    int tasksWhenCalled = -1;
    readConfigText(kExampleFile, table, interval,
                   [&](std::int32_t) { tasksWhenCalled = table.count(); });
    EXPECT_EQ(tasksWhenCalled, 0);
    EXPECT_EQ(table.count(), 1);
}

// A folder as kept in memory, how its JSON string reads in the file, and what loads back.
struct FolderCase {
    // Each case is tried with one kind, so every ActionKind is shown to keep its folder the same
    // way.
    ActionKind kind;
    const char* folder;
    const char* inFile;
    const char* loaded;
};

class FolderBackslashTest : public ::testing::TestWithParam<FolderCase> {};

// Writes one task holding the folder, checks the exact JSON string in the file, then loads it back
// and compares the path.
TEST_P(FolderBackslashTest, SavesAndLoadsBack) {
    const FolderCase& c = GetParam();
    Task task;
    task.actions = {action(c.kind, c.folder, "x.exe")};
    const std::string text = writeConfigText(tableOf({task}), 5000);
    // The quotes around inFile make the check cover the whole value, not a prefix.
    EXPECT_NE(text.find(std::string("\"targetProcessPath\":\"") + c.inFile + "\""),
              std::string::npos)
        << text;
    const Loaded loaded = load(text);
    ASSERT_EQ(loaded.table.count(), 1);
    EXPECT_EQ(loaded.table.at(1).actions.at(0).targetPath, c.loaded);
}

// Blanks around a folder, including the multibyte ones at its end, are trimmed on save. For
// "a\\\b", with three backslashes in memory, the file's JSON string decodes to five, 2 x 3 - 1,
// and the load gives three again.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderBackslashTest,
    ::testing::Values(
        FolderCase{ActionKind::Start, "D:\\Tools\\", "D:\\\\Tools\\\\", "D:\\Tools\\"},
        FolderCase{ActionKind::LowPrivilegeStart, "C:\\A\\", "C:\\\\A\\\\", "C:\\A\\"},
        FolderCase{ActionKind::End, "C:\\Games\\", "C:\\\\Games\\\\", "C:\\Games\\"},
        FolderCase{ActionKind::Start, "  /opt/tool/ \xE3\x80\x80", "/opt/tool/", "/opt/tool/"},
        // Runs of backslashes are kept: k of them are written as 2k - 1.
        FolderCase{ActionKind::Start, "\\\\server\\share\\", "\\\\\\\\\\\\server\\\\share\\\\",
                   "\\\\server\\share\\"},
        FolderCase{ActionKind::End, "a\\\\\\b", "a\\\\\\\\\\\\\\\\\\\\b", "a\\\\\\b"},
        FolderCase{ActionKind::Start, "\"quoted\\\"", "\\\"quoted\\\\\\\"", "\"quoted\\\""}));

// The file's JSON string decodes to "D:" then two backslashes, "Tools" and two more; each such
// pair loads as a single separator.
TEST(ConfigFormatTest, HandWrittenDoubledSeparatorsLoadAsSingleOnes) {
    const Loaded loaded = load(
        "{\"config\":[{\"action\":[{\"targetProcessPath\":\"D:\\\\\\\\Tools\\\\\\\\\","
        "\"targetProcessName\":\"t.exe\",\"targetAction\":\"0\"}]}]}");
    ASSERT_EQ(loaded.table.count(), 1);
    EXPECT_EQ(loaded.table.at(1).actions.at(0).targetPath, "D:\\Tools\\");
}

// Control bytes, an embedded NUL, bytes that are not UTF-8 and texts that look like JSON, numbers
// or flags must all come back unchanged as condition name, action path and action name, for each
// of the three kinds.
TEST(ConfigFormatTest, EveryTextSurvivesSaveAndLoad) {
    const std::vector<std::string> texts = {
        "C:\\Tools\\",
        "\\\\server\\share",
        "\\\\\\triple",
        "back\\",
        "\\",
        "name\\with\\backslashes.exe",
        "quote\"d 'single'",
        "\xE6\xB8\xB8\xE6\x88\x8F.exe",
        "ctl\x01\t\n\r\x1f\x7f",
        "\xE2\x80\xA8\xEF\xBB\xBF\xE2\x90\x80",
        "not utf-8 \xD3\xCE\xFF",
        std::string("nul\0inside", 10),
        "{\"json\":[1]}",
        "5000",
        "true",
    };
    std::vector<Task> tasks;
    for (const std::string& text : texts) {
        for (ActionKind kind :
             {ActionKind::Start, ActionKind::End, ActionKind::LowPrivilegeStart}) {
            Task task;
            // Only the End task is enabled, so both flag values are covered for every text.
            task.enabled = kind == ActionKind::End;
            task.conditions = {condition(ConditionJoin::And, text, ProcessPresence::NotExists)};
            task.actions = {action(kind, text, text)};
            tasks.push_back(task);
        }
    }
    const TaskTable table = tableOf(tasks);
    const std::string saved = writeConfigText(table, 1234);
    const Loaded loaded = load(saved);
    EXPECT_EQ(loaded.interval, 1234);
    EXPECT_EQ(loaded.table.tasks(), table.tasks());
    // A second save of what was loaded must equal the first byte for byte.
    EXPECT_EQ(writeConfigText(loaded.table, loaded.interval), saved);
}

TEST(ConfigFormatTest, BytesAreDecodedBeforeReading) {
    const std::string name = "\xE6\xB8\xB8\xE6\x88\x8F.exe";  // 游戏.exe
    // The GBK form of the same name; the test expects it to load as the UTF-8 text in name.
    const std::string gbkName = "\xD3\xCE\xCF\xB7.exe";
    const auto fileWith = [](const std::string& processName) {
        return "{\"config\":[{\"enable\":\"true\",\"condition\":[{\"conditionProcessName\":\"" +
               processName + "\"}]}]}";
    };
    struct Case {
        const char* what;
        std::string bytes;
        // GBK input loads fine but is not lossless, since a save would write UTF-8 instead of the
        // original bytes.
        bool whole;  // a save gives the file's content back
    };
    std::string lfSample = sampleConfig();
    std::string crSample = sampleConfig();
    // Each pass searches from the start again and replaces one CR LF; the loop stops when none is
    // left.
    for (std::size_t p; (p = lfSample.find("\r\n")) != std::string::npos;) {
        lfSample.replace(p, 2, "\n");
    }
    for (std::size_t p; (p = crSample.find("\r\n")) != std::string::npos;) {
        crSample.replace(p, 2, "\r");
    }
    // A byte-order mark and trailing zero bytes with blanks are dropped and still count as
    // lossless; text after a zero byte is dropped and is not.
    const Case cases[] = {
        {"UTF-8", fileWith(name), true},
        {"GBK", fileWith(gbkName), false},
        {"byte-order mark", "\xEF\xBB\xBF" + fileWith(name), true},
        {"zero bytes at the end", fileWith(name) + std::string("\0\0 \r\n", 5), true},
        {"text after a zero byte", fileWith(name) + std::string("\0garbage", 8), false},
    };
    for (const Case& c : cases) {
        const Loaded loaded = load(c.bytes);
        ASSERT_EQ(loaded.table.count(), 1) << c.what;
        EXPECT_EQ(loaded.table.at(1).conditions.at(0).processName, name) << c.what;
        EXPECT_EQ(loaded.whole(), c.whole) << c.what;
    }
    // The CR LF sample is the reference: LF-only and CR-only endings must give the same tasks and
    // still be lossless.
    const Loaded crlf = load(sampleConfig());
    for (const std::string& variant : {lfSample, crSample}) {
        const Loaded loaded = load(variant);
        EXPECT_TRUE(loaded.whole());
        EXPECT_EQ(loaded.table.tasks(), crlf.table.tasks());
    }
    // Bytes that are no GBK either still load, with a replacement character.
    const Loaded broken = load(fileWith("a\xFF\xFE.exe"));
    ASSERT_EQ(broken.table.count(), 1);
    EXPECT_EQ(broken.table.at(1).conditions.at(0).processName, "a\xEF\xBF\xBD\xEF\xBF\xBD.exe");
    EXPECT_FALSE(broken.whole());
}

TEST(ConfigFormatTest, AStrayByteInUtf8TextIsCarriedThroughAndTheRestStaysUtf8) {
    // One byte that is no UTF-8 does not make the whole file GBK: the valid text stays as it is
    // and the stray byte comes out of a save and a load unchanged.
    const std::string game = "\xE6\xB8\xB8\xE6\x88\x8F.exe";  // 游戏.exe
    const std::string strayName = "tool\xB7.exe";
    const std::string file =
        "{\"config\":[{\"enable\":\"true\",\"condition\":[{"
        "\"conditionProcessName\":\"" +
        game + "\"},{\"conditionProcessName\":\"" + strayName + "\"}]}]}";
    // Both names load as written, the stray byte included, and the load counts as lossless.
    const Loaded loaded = load(file);
    ASSERT_EQ(loaded.table.count(), 1);
    ASSERT_EQ(loaded.table.at(1).conditions.size(), 2u);
    EXPECT_EQ(loaded.table.at(1).conditions[0].processName, game);
    EXPECT_EQ(loaded.table.at(1).conditions[1].processName, strayName);
    EXPECT_TRUE(loaded.whole());
    // A save and a second load must give the same tasks, so the stray byte survives the writer.
    const Loaded again = load(writeConfigText(loaded.table, loaded.interval));
    EXPECT_EQ(again.table.tasks(), loaded.table.tasks());

    // GBK text whose pairs now and then form a UTF-8 character stays GBK: 游戏 is D3 CE CF B7,
    // and CF B7 is also a UTF-8 character.
    const Loaded gbk = load(
        "{\"config\":[{\"condition\":[{\"conditionProcessName\":"
        "\"\xD3\xCE\xCF\xB7.exe\"}]}]}");
    ASSERT_EQ(gbk.table.count(), 1);
    EXPECT_EQ(gbk.table.at(1).conditions.at(0).processName, game);
}

// The detection settings after "notification", each only when it is not the default.
TEST(ConfigFormatTest, DetectionSettingsFollowTheNotificationChoiceAndReadBack) {
    // Options are given as {notifications, {immediate, exitGraceSeconds}}; the defaults are
    // immediate on and 0 seconds.
    struct Case {
        ConfigOptions options;
        const char* members;
    };
    // Each member is written only when it differs from the default, in the order notification,
    // detectImmediately, exitGraceSeconds, after the config list.
    const Case cases[] = {
        {{false, {true, 0}}, ""},
        {{false, {false, 0}}, ",\"detectImmediately\":\"false\""},
        {{false, {true, 25}}, ",\"exitGraceSeconds\":\"25\""},
        {{true, {false, 3600}},
         ",\"notification\":\"true\",\"detectImmediately\":\"false\",\"exitGraceSeconds\":"
         "\"3600\""},
    };
    const std::string document(kExampleFile);
    for (const Case& c : cases) {
        const std::string written = writeConfigText(exampleTable(), 5000, c.options);
        EXPECT_EQ(written, document.substr(0, document.size() - 1) + c.members + "}") << c.members;

        TaskTable table;
        std::int32_t interval = 0;
        // Starts from the opposite flags and 99 seconds, so every field must be set by the read.
        ConfigOptions read{!c.options.notifications, {!c.options.detection.immediate, 99}};
        EXPECT_TRUE(readConfigText(written, table, interval, {}, &read)) << c.members;
        EXPECT_EQ(read, c.options) << c.members;
        EXPECT_EQ(table.tasks(), exampleTable().tasks()) << c.members;
    }
}

// Each text has period 3000 and no notification, so those two must read the same in every case.
TEST(ConfigFormatTest, DetectionSettingsReadForgivinglyAndDefaultWhenMissing) {
    struct Case {
        const char* members;
        DetectionSettings expected;
        // Whether a save keeps what the member held; when not, the file is kept aside first.
        bool whole;
    };
    // The seconds are cut to whole numbers and kept within 0 and 3600: "2.9" gives 2, "-5" gives 0
    // and "99999" gives 3600, all still lossless; text with extra letters or a list falls back to
    // 0 and is not lossless.
    const Case cases[] = {
        {"", {true, 0}, true},
        {",\"detectImmediately\":\"false\"", {false, 0}, true},
        {",\"detectImmediately\":false", {false, 0}, true},
        {",\"detectImmediately\":\"true\",\"exitGraceSeconds\":\"30\"", {true, 30}, true},
        {",\"detectImmediately\":null", {true, 0}, true},
        // Only false turns it off; no flag at all is not kept.
        {",\"detectImmediately\":\"no\"", {true, 0}, false},
        {",\"detectImmediately\":\"0\"", {true, 0}, false},
        // Read as the period is, kept within no wait and an hour.
        {",\"exitGraceSeconds\":\"2.9\"", {true, 2}, true},
        {",\"exitGraceSeconds\":\"-5\"", {true, 0}, true},
        {",\"exitGraceSeconds\":\"99999\"", {true, 3600}, true},
        {",\"exitGraceSeconds\":45", {true, 45}, true},
        {",\"exitGraceSeconds\":\"12s\"", {true, 0}, false},
        {",\"exitGraceSeconds\":\"abc\"", {true, 0}, false},
        {",\"exitGraceSeconds\":[5]", {true, 0}, false},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("{\"period\":\"3000\"") + c.members + "}";
        TaskTable table;
        std::int32_t interval = 0;
        // Whatever it held before is replaced.
        ConfigOptions read{true, {false, 99}};
        EXPECT_EQ(readConfigText(text, table, interval, {}, &read), c.whole) << text;
        EXPECT_EQ(read.detection, c.expected) << text;
        EXPECT_FALSE(read.notifications) << text;
        EXPECT_EQ(interval, 3000) << text;
    }
}

}  // namespace
}  // namespace vardex
