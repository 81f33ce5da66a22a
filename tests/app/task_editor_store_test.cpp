// Reading the editor's rows back: validation messages, trimming, path splitting, storing.
#include "app/task_editor_store.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "editor_fixture.h"
#include "vardex/build_config.h"

namespace vardex::testing {
namespace {

// One typed row: the index chosen in its box and the text typed.
struct RowInput {
    int selected;  // the join (conditions) or kind (actions) index
    std::string text;
};

// A table-driven store case; when failure is empty the expected stored names and targets are
// compared row by row.
struct StoreCase {
    const char* label;
    std::vector<RowInput> conditions;  // presence stays "存在"
    std::vector<RowInput> actions;
    // Either the failure that stops the store, or the stored conditions and actions.
    std::optional<StoreFailure> failure = std::nullopt;
    // Expected processName of each stored condition, after trimming.
    std::vector<std::string> storedNames = {};
    // Expected split of each stored action's text into folder and name.
    std::vector<std::pair<std::string, std::string>> storedTargets = {};  // path, name
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const StoreCase& c, std::ostream* os) {
    *os << c.label;
}

// Used in the cases to show that trimming removes full-width blanks too.
const std::string kFullWidthSpace = "\xE3\x80\x80";
// Indices of the action kind box, matching the ActionKind values.
constexpr int kStart = 0;
constexpr int kEnd = 1;
constexpr int kLowStart = 2;
constexpr RowKind kCondition = RowKind::Condition;
constexpr RowKind kAction = RowKind::Action;

// Texts are split at the last separator, with the folder keeping it, and trimmed of space and
// full-width blanks at both ends only. Start kinds need a folder; conditions are validated before
// actions, each list top to bottom, and the first failure stops the store.
const std::vector<StoreCase> kStoreCases = {
    {"StartWithLinuxPath",
     {{0, "game"}},
     {{kStart, "/usr/bin/notepad"}},
     std::nullopt,
     {"game"},
     {{"/usr/bin/", "notepad"}}},
    {"StartWithWindowsPath",
     {{0, "game"}},
     {{kStart, "C:\\Windows\\notepad.exe"}},
     std::nullopt,
     {"game"},
     {{"C:\\Windows\\", "notepad.exe"}}},
    {"StartNeedsAFullPath",
     {{0, "game"}},
     {{kStart, "notepad.exe"}},
     StoreFailure{"启动进程需要提供完整路径！", kAction, 1}},
    {"LowPrivilegeStartNeedsAFullPath",
     {{0, "game"}},
     {{kLowStart, "notepad.exe"}},
     StoreFailure{"启动进程需要提供完整路径！", kAction, 1}},
    {"EndGoesByNameAlone",
     {{0, "game"}},
     {{kEnd, "notepad.exe"}},
     std::nullopt,
     {"game"},
     {{"", "notepad.exe"}}},
    {"FolderWithoutName",
     {{0, "game"}},
     {{kLowStart, "C:\\Tools\\"}},
     std::nullopt,
     {"game"},
     {{"C:\\Tools\\", ""}}},
    {"MixedSeparatorsSplitAtTheLast",
     {{0, "game"}},
     {{kStart, "/mnt/c\\Tools/bin\\a.exe"}},
     std::nullopt,
     {"game"},
     {{"/mnt/c\\Tools/bin\\", "a.exe"}}},
    {"BlanksTrimmedAtTheEndsOnly",
     {{0, "  a.exe" + kFullWidthSpace}, {1, kFullWidthSpace + " \tb.exe"}},
     {{kStart, " " + kFullWidthSpace + "/opt/my tools/a b  "}},
     std::nullopt,
     {"a.exe", "\tb.exe"},
     {{"/opt/my tools/", "a b"}}},
    {"LaterEmptyConditionStopsAlthoughRowOneIsValid",
     {{0, "a.exe"}, {0, " " + kFullWidthSpace}},
     {{kEnd, "x"}},
     StoreFailure{"条件进程不能为空！", kCondition, 2}},
    {"ConditionsAreCheckedBeforeActions",
     {{0, "a.exe"}},
     {{kEnd, "   "}},
     StoreFailure{"目标进程不能为空！", kAction, 1}},
    {"EmptyConditionWinsOverEmptyAction",
     {{0, ""}},
     {{kEnd, ""}},
     StoreFailure{"条件进程不能为空！", kCondition, 1}},
    {"EmptyConditionWinsOverStartWithoutPath",
     {{0, ""}},
     {{kStart, "x"}},
     StoreFailure{"条件进程不能为空！", kCondition, 1}},
    {"FirstFailingActionDecides",
     {{0, "a"}},
     {{kEnd, "x"}, {kStart, "y"}, {kEnd, ""}},
     StoreFailure{"启动进程需要提供完整路径！", kAction, 2}},
};

class TaskEditorStoreTest : public EditorTest, public ::testing::WithParamInterface<StoreCase> {
protected:
    // Row 1 already exists; each further input first clicks row 1's add button, which appends a
    // row. The choice and text then go to that new row's number.
    void fill(RowKind kind, const std::vector<RowInput>& inputs) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const auto row = static_cast<std::int32_t>(i + 1);
            if (row > 1) {
                editor->clickRowButton(kind, 1);
            }
            editor->setChoice(kind, row, inputs[i].selected);
            editor->setText(kind, row, inputs[i].text);
        }
    }
};

TEST_P(TaskEditorStoreTest, StoresOrStopsWithTheFirstFailure) {
    const StoreCase& c = GetParam();
    // One existing task lets the test check that storing appends after it and leaves it unchanged.
    seed({makeTask({exists("keep")}, {})});
    const std::vector<Task> before = table.tasks();
    open(0);
    fill(RowKind::Condition, c.conditions);
    fill(RowKind::Action, c.actions);
    // Kept before store so a failing store can be shown to leave the typed rows untouched.
    const std::vector<EditorRow> typedActions = rows(RowKind::Action);

    const StoreResult result = editor->store();

    if (c.failure) {
        // A failure reports its message together with the row kind and row number at fault.
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(messages.infos, std::vector<std::string>{std::string(c.failure->message)});
        // On failure nothing is written: table, save count and refresh count stay as before.
        EXPECT_EQ(table.tasks(), before);
        EXPECT_EQ(saves, 0);
        EXPECT_EQ(refreshes, 0);
        // The rows stay as the user left them, blanks and all.
        EXPECT_EQ(rows(RowKind::Action), typedActions);
        return;
    }

    EXPECT_TRUE(result.stored());
    EXPECT_TRUE(messages.infos.empty());
    ASSERT_EQ(table.count(), 2);
    // A new task is appended as position 2 with id 2, enabled and with empty status texts.
    const Task& stored = table.at(2);
    EXPECT_EQ(stored.id, 2);
    EXPECT_TRUE(stored.enabled);
    EXPECT_EQ(stored.statusText, "");
    EXPECT_EQ(stored.lastRunText, "");
    ASSERT_EQ(stored.conditions.size(), c.storedNames.size());
    for (std::size_t i = 0; i < c.storedNames.size(); ++i) {
        EXPECT_EQ(stored.conditions[i].processName, c.storedNames[i]);
        // Stored joins and kinds are the box indices cast to the enums.
        EXPECT_EQ(static_cast<int>(stored.conditions[i].join), c.conditions[i].selected);
        EXPECT_EQ(stored.conditions[i].presence, ProcessPresence::Exists);
    }
    ASSERT_EQ(stored.actions.size(), c.storedTargets.size());
    for (std::size_t i = 0; i < c.storedTargets.size(); ++i) {
        EXPECT_EQ(stored.actions[i].targetPath, c.storedTargets[i].first);
        EXPECT_EQ(stored.actions[i].targetName, c.storedTargets[i].second);
        EXPECT_EQ(static_cast<int>(stored.actions[i].kind), c.actions[i].selected);
    }
    // The existing task comes through the store untouched.
    EXPECT_EQ(table.at(1), before.at(0));
    // A successful store saves the file once and refreshes the view once.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(refreshes, 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, TaskEditorStoreTest, ::testing::ValuesIn(kStoreCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SplitTargetText, SplitsAtTheLastSeparatorOfEitherKind) {
    // Each case is {text, folder, name}; the folder keeps the separator it was split at.
    const std::vector<std::array<std::string, 3>> cases = {
        {"C:\\Windows\\notepad.exe", "C:\\Windows\\", "notepad.exe"},
        {"/usr/bin/env", "/usr/bin/", "env"},
        {"/opt/tools/", "/opt/tools/", ""},
        {"\\a", "\\", "a"},
        {"/mnt/c\\x/y", "/mnt/c\\x/", "y"},
        {"我的/程序.exe", "我的/", "程序.exe"},
        {"plain.exe", "", "plain.exe"},
    };
    // A backslash and a slash both count as separators, and the last of either wins. Text with
    // neither gives an empty folder.
    for (const auto& [text, path, name] : cases) {
        const TargetText split = splitTargetText(text);
        EXPECT_EQ(split.targetPath, path) << text;
        EXPECT_EQ(split.targetName, name) << text;
    }
}

class TaskEditorStoreModeTest : public EditorTest {};

TEST_F(TaskEditorStoreModeTest, EditingStoresInPlaceEnabledWithStatusesCleared) {
    seed({makeTask({exists("one")}, {}),
          makeTask({{ConditionJoin::And, "a.exe", ProcessPresence::NotExists, "√ 条件满足！"}},
                   {{"a.exe", "/opt/tools/", ActionKind::End, "成功"},
                    {"b", "/opt", ActionKind::LowPrivilegeStart, ""}},
                   false),
          makeTask({exists("three")}, {})});
    // Status and last-run texts are set on task 2 so the test can see that storing clears them.
    Task task2 = table.at(2);
    task2.statusText = "status";
    task2.lastRunText = "when";
    // Task 2 also starts disabled (the false argument), so storing must enable it.
    table.replaceAt(2, task2);
    const Task task1 = table.at(1);
    const Task task3 = table.at(3);

    // Editing position 2 replaces that task in place and leaves positions 1 and 3 as they were.
    open(2);
    EXPECT_TRUE(editor->store().stored());

    ASSERT_EQ(table.count(), 3);
    EXPECT_EQ(table.at(1), task1);
    EXPECT_EQ(table.at(3), task3);
    // The End action showed its name alone, so storing it unchanged drops its folder.
    const Task expected =
        makeTask({{ConditionJoin::And, "a.exe", ProcessPresence::NotExists, ""}},
                 {{"a.exe", "", ActionKind::End, ""},
                  {"b", std::string("/opt") + kPathSeparator, ActionKind::LowPrivilegeStart, ""}},
                 true);
    Task stored = table.at(2);
    EXPECT_EQ(stored.id, 2);
    // The id is checked on its own, then cleared so the whole-task comparison with expected can
    // match.
    stored.id = 0;
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(refreshes, 1);
}

// The opener passes the position of a task that has since gone: the editor opens empty, and
// storing changes nothing but still lets it close.
TEST_F(TaskEditorStoreModeTest, TaskGoneFromTheTableOpensEmptyAndStoresNothing) {
    // A single task, so positions 2 and 7 name no task.
    seed({makeTask({exists("one")}, {endAction("one")})});
    const std::vector<Task> before = table.tasks();
    int expectedRefreshes = 0;
    for (const std::int32_t gone : {2, 7}) {
        SCOPED_TRACE(gone);
        open(gone);
        // The editor still reports the position it was opened with.
        EXPECT_EQ(editor->editedTaskId(), gone);
        EXPECT_EQ(rows(RowKind::Condition), std::vector<EditorRow>{EditorRow{}});
        EXPECT_EQ(rows(RowKind::Action), std::vector<EditorRow>{EditorRow{}});
        editor->setText(RowKind::Condition, 1, "new.exe");
        editor->setChoice(RowKind::Action, 1, kEnd);
        editor->setText(RowKind::Action, 1, "old.exe");
        // Storing reports success so the editor can close, yet the table is unchanged and nothing
        // is saved.
        EXPECT_TRUE(editor->store().stored());

        EXPECT_EQ(table.tasks(), before);
        EXPECT_EQ(saves, 0);
        // Each store still refreshes once, so the count rises by one per iteration.
        EXPECT_EQ(refreshes, ++expectedRefreshes);
        EXPECT_TRUE(messages.infos.empty());
    }
}

TEST_F(TaskEditorStoreModeTest, NewTaskBecomesTheNextOneAndStartsWithOr) {
    // Three tasks make the new one position and id 4.
    for (int i = 0; i < 3; ++i) {
        seed({makeTask({{ConditionJoin::And, "t", ProcessPresence::Exists, ""}}, {})});
    }
    open(0);
    editor->setText(RowKind::Condition, 1, "new.exe");
    editor->setChoice(RowKind::Action, 1, kEnd);
    editor->setText(RowKind::Action, 1, "old.exe");
    EXPECT_TRUE(editor->store().stored());
    ASSERT_EQ(table.count(), 4);
    EXPECT_EQ(table.at(4).id, 4);
    // The join box was never touched; its default index 0 stores as Or, whatever the existing
    // tasks use.
    EXPECT_EQ(table.at(4).conditions.at(0).join, ConditionJoin::Or);
    EXPECT_EQ(table.at(4).conditions.at(0).processName, "new.exe");
    EXPECT_EQ(table.at(4).actions.at(0).targetName, "old.exe");
}

}  // namespace
}  // namespace vardex::testing
