// The task editor's rows: adding and removing up to ten, the layout, filling from a task.
#include <gtest/gtest.h>

#include "app/texts.h"
#include "editor_fixture.h"
#include "vardex/build_config.h"

namespace vardex::testing {
namespace {

using Texts = std::vector<std::string>;

// Collects each row's text in order, so row order can be compared without the choice fields.
Texts textsOf(const std::vector<EditorRow>& rows) {
    Texts texts;
    for (const EditorRow& row : rows) {
        texts.push_back(row.text);
    }
    return texts;
}

class TaskEditorModelTest : public EditorTest {};

TEST_F(TaskEditorModelTest, NewTaskHasOneEmptyRowOfEachWhereTheFormPutsIt) {
    // Position 0 opens the editor for a new task; positive positions edit an existing one.
    open(0);
    EXPECT_EQ(rows(RowKind::Condition), std::vector<EditorRow>{EditorRow{}});
    EXPECT_EQ(rows(RowKind::Action), std::vector<EditorRow>{EditorRow{}});

    const EditorLayout layout = editor->layout();
    // A new task's condition row 1 sits at top 40 with its join box hidden; action row 1 follows
    // 24 pixels lower at 64 with its box shown. The button captions come from the form.
    EXPECT_EQ(layout.of(RowKind::Condition), (std::vector<RowPlacement>{{40, false, "添加条件"}}));
    EXPECT_EQ(layout.of(RowKind::Action), (std::vector<RowPlacement>{{64, true, "添加动作"}}));
    // The closing label sits one row step below the last action row: 64 + 24 = 88.
    EXPECT_EQ(layout.closingLabelTop, 88);
    EXPECT_EQ(layout.okButtonTop, 108);
    // 4 less than designed: "确定" moved from 112 to 108.
    EXPECT_EQ(layout.windowHeight, 180);
    // Row 1 lies exactly where the form designs it.
    for (RowKind kind : kRowKinds) {
        // For each control of the form's row template, placing it relative to row 1's top must
        // give back the control's designed top.
        for (const forms::RowControl& part : rowTemplate(kind)) {
            EXPECT_EQ(rowControlTop(kind, part.control, layout.of(kind)[0].top),
                      part.control.rect.top)
                << part.control.name;
        }
    }
}

// Which kind of row a case works on.
struct KindCase {
    // Used as the parameter suffix in test names.
    const char* label;
    RowKind kind;
    // The caption row 1's button carries; later rows carry removeCaption.
    std::string_view addCaption;
    std::string_view removeCaption;
    // The info shown when an eleventh row is requested.
    std::string_view limitMessage;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.label;
}

// Runs each row test once for conditions and once for actions, using the parameter's kind.
class TaskEditorRowsTest : public EditorTest, public ::testing::WithParamInterface<KindCase> {
protected:
    RowKind kind() const { return GetParam().kind; }
    std::size_t count() const { return editor->rowCount(kind()); }
    // Row numbers are 1-based here as in the editor API; at() makes a bad row number fail the test
    // instead of reading past the end.
    std::int32_t top(const EditorLayout& layout, std::size_t row) const {
        return layout.of(kind()).at(row - 1).top;
    }
};

TEST_P(TaskEditorRowsTest, TenRowsAreTheLimit) {
    open(0);
    // One row from opening plus nine added gives the ten allowed.
    addRows(kind(), 9);
    ASSERT_EQ(count(), 10u);
    EXPECT_TRUE(messages.infos.empty());
    const EditorLayout ten = editor->layout();
    // Only row 1 adds; every later row removes itself, so row 10 shows the remove caption.
    EXPECT_EQ(ten.of(kind()).at(9).buttonCaption, GetParam().removeCaption);
    EXPECT_EQ(ten.of(kind()).at(0).buttonCaption, GetParam().addCaption);
    // 9 more rows of 24 pixels below the one-row layout.
    EXPECT_EQ(ten.okButtonTop, 108 + 9 * 24);
    // The window is always 72 pixels taller than the top of the OK button: 108 + 216 = 324 and 324
    // + 72 = 396.
    EXPECT_EQ(ten.windowHeight, ten.okButtonTop + 72);

    // An empty RowChange means nothing happened; the limit message is shown and the layout stays
    // as it was.
    EXPECT_EQ(editor->clickRowButton(kind(), 1), RowChange{});
    EXPECT_EQ(messages.infos, Texts{std::string(GetParam().limitMessage)});
    EXPECT_EQ(count(), 10u);
    EXPECT_EQ(editor->layout().okButtonTop, ten.okButtonTop);
}

TEST_P(TaskEditorRowsTest, RemovingRowTwoOfFourClosesTheGap) {
    open(0);
    addRows(kind(), 3);
    for (std::int32_t row = 1; row <= 4; ++row) {
        editor->setText(kind(), row, "row" + std::to_string(row));
    }
    const EditorLayout before = editor->layout();

    EXPECT_EQ(editor->clickRowButton(kind(), 2), (RowChange{RowChange::Type::Removed, 2}));
    EXPECT_EQ(textsOf(rows(kind())), (Texts{"row1", "row3", "row4"}));
    const EditorLayout after = editor->layout();
    // Rows below the removed one shift up one row step of 24, and so do the closing label, OK
    // button and window height.
    EXPECT_EQ(top(after, 2), top(before, 3) - 24);
    EXPECT_EQ(top(after, 3), top(before, 4) - 24);
    EXPECT_EQ(after.closingLabelTop, before.closingLabelTop - 24);
    EXPECT_EQ(after.okButtonTop, before.okButtonTop - 24);
    EXPECT_EQ(after.windowHeight, before.windowHeight - 24);
    EXPECT_EQ(after.windowHeight, after.okButtonTop + 72);

    // The moved rows keep their own buttons: row 2 (formerly 3) removes itself.
    EXPECT_EQ(editor->clickRowButton(kind(), 2), (RowChange{RowChange::Type::Removed, 2}));
    EXPECT_EQ(textsOf(rows(kind())), (Texts{"row1", "row4"}));
    EXPECT_TRUE(messages.infos.empty());
}

TEST_P(TaskEditorRowsTest, NewRowStartsFromTheFormNotFromRowOne) {
    open(0);
    editor->setText(kind(), 1, "typed.exe");
    // Choice index 1 and presence 1 on row 1 show that the new row does not copy them.
    editor->setChoice(kind(), 1, 1);
    editor->setPresence(1, 1);
    EXPECT_EQ(editor->clickRowButton(kind(), 1), (RowChange{RowChange::Type::Added, 2}));
    ASSERT_EQ(count(), 2u);
    // The added row equals a default row: empty text and default selections.
    EXPECT_EQ(rows(kind())[1], EditorRow{});
    EXPECT_EQ(rows(kind())[0].text, "typed.exe");
    EXPECT_EQ(rows(kind())[0].choice, 1);
    // From row 2 on the join shows; a copied row's button removes it.
    const RowPlacement second = editor->layout().of(kind()).at(1);
    EXPECT_TRUE(second.choiceShown);
    EXPECT_EQ(second.buttonCaption, GetParam().removeCaption);
    EXPECT_EQ(second.top, editor->layout().of(kind()).at(0).top + 24);
}

TEST_P(TaskEditorRowsTest, RowNumbersThatNameNoRowChangeNothing) {
    open(0);
    // Row 0, negative rows, row 2 while only one exists and row 11 all fall outside the list; each
    // call must be ignored, not grow or throw.
    for (std::int32_t row : {0, -1, 2, 11}) {
        EXPECT_EQ(editor->clickRowButton(kind(), row), RowChange{}) << row;
        editor->setText(kind(), row, "x");
        editor->setChoice(kind(), row, 1);
    }
    EXPECT_EQ(rows(kind()), std::vector<EditorRow>{EditorRow{}});
    EXPECT_TRUE(messages.infos.empty());
}

// The lambda names each instance by its label, for example ending in "/conditions" or "/actions".
INSTANTIATE_TEST_SUITE_P(Kinds, TaskEditorRowsTest,
                         ::testing::Values(KindCase{"conditions", RowKind::Condition, "添加条件",
                                                    "移除条件", "最多支持10个条件！"},
                                           KindCase{"actions", RowKind::Action, "添加动作",
                                                    "移除动作", "最多支持10个动作！"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(TaskEditorModelTest, TenRowsOfEachGiveTheTallestWindow) {
    open(0);
    // Conditions fill rows 1 to 10, pushing every action row down by nine row steps.
    addRows(RowKind::Condition, 9);
    addRows(RowKind::Action, 9);
    const EditorLayout layout = editor->layout();
    // Condition row 10 is at 40 + 216 = 256, and action row 1 starts one step below it at 40 + 240
    // = 280.
    EXPECT_EQ(layout.of(RowKind::Condition).at(9).top, 40 + 9 * 24);
    EXPECT_EQ(layout.of(RowKind::Action).at(0).top, 40 + 10 * 24);
    // The action head label sits 2 pixels below its row's top: row 10 is at 40 + 19*24 = 496,
    // giving 498.
    EXPECT_EQ(rowControlTop(RowKind::Action, forms::kActionHeadLabel,
                            layout.of(RowKind::Action).at(9).top),
              40 + 19 * 24 + 2);
    // The condition button sits 2 pixels above its row's top: 256 - 2 = 254.
    EXPECT_EQ(rowControlTop(RowKind::Condition, forms::kConditionButton,
                            layout.of(RowKind::Condition).at(9).top),
              40 + 9 * 24 - 2);
    // Closing label one step below action row 10 at 496 + 24 = 520, OK 20 lower at 540, window 72
    // taller at 612.
    EXPECT_EQ(layout.closingLabelTop, 520);
    EXPECT_EQ(layout.okButtonTop, 540);
    EXPECT_EQ(layout.windowHeight, 612);
}

TEST_F(TaskEditorModelTest, EditingShowsEveryConditionAndAction) {
    // Both conditions use And; the first's status text "old" has no place in the rows.
    seed({makeTask({{ConditionJoin::And, "a.exe", ProcessPresence::Exists, "old"},
                    {ConditionJoin::And, "b.exe", ProcessPresence::NotExists, ""}},
                   {{"c.exe", "/opt/tools", ActionKind::Start, ""},
                    {"d.exe", "/opt/tools/", ActionKind::End, ""}})});
    open(1);
    // Row 1's join is kept although its box is hidden, so that storing keeps it.
    EXPECT_EQ(rows(RowKind::Condition), (std::vector<EditorRow>{{1, 0, "a.exe"}, {1, 1, "b.exe"}}));
    const std::string joined = std::string("/opt/tools") + kPathSeparator + "c.exe";
    // The Start action joins folder and name; End shows only "d.exe" although its folder is
    // stored.
    EXPECT_EQ(rows(RowKind::Action), (std::vector<EditorRow>{{0, 0, joined}, {1, 0, "d.exe"}}));
    const EditorLayout layout = editor->layout();
    EXPECT_FALSE(layout.of(RowKind::Condition).at(0).choiceShown);
    EXPECT_TRUE(layout.of(RowKind::Condition).at(1).choiceShown);
    EXPECT_EQ(layout.of(RowKind::Condition).at(1).buttonCaption, "移除条件");
    // Two conditions and two actions add two rows beyond the one-of-each layout: 108 + 48 = 156.
    EXPECT_EQ(layout.okButtonTop, 108 + 2 * 24);
}

TEST_F(TaskEditorModelTest, ActionTextJoinsFolderAndNameOnlyForStarts) {
    struct Case {
        ActionKind kind;
        std::string path;
        std::string name;
        std::string shown;
    };
    // Built with kPathSeparator, so the expected text matches on each platform.
    const std::string joined = std::string("/opt/tools") + kPathSeparator + "a.exe";
    const std::vector<Case> cases = {
        {ActionKind::Start, "/opt/tools/", "a.exe", "/opt/tools/a.exe"},
        // Joined with the platform's separator when the folder has none at its end.
        {ActionKind::Start, "/opt/tools", "a.exe", joined},
        {ActionKind::LowPrivilegeStart, "/opt/tools", "a.exe", joined},
        {ActionKind::Start, "C:\\Tools\\", "a.exe", "C:\\Tools\\a.exe"},
        {ActionKind::Start, "", "a.exe", "a.exe"},
        {ActionKind::LowPrivilegeStart, "/opt/tools/", "", "/opt/tools/"},
        {ActionKind::End, "/opt/tools/", "a.exe", "a.exe"},
        {ActionKind::End, "/opt/tools", "a.exe", "a.exe"},
    };
    std::vector<Action> actions;
    for (const Case& c : cases) {
        // Every case becomes one action of a single task, in order, so row i of the editor
        // corresponds to case i.
        actions.push_back({c.name, c.path, c.kind, ""});
    }
    // The task needs a condition; its text is irrelevant here.
    seed({makeTask({exists("x")}, actions)});
    open(1);
    ASSERT_EQ(rows(RowKind::Action).size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(rows(RowKind::Action)[i].text, cases[i].shown) << i;
        // The kind box's index equals the enum value: Start 0, End 1, LowPrivilegeStart 2.
        EXPECT_EQ(rows(RowKind::Action)[i].choice, static_cast<std::int32_t>(cases[i].kind)) << i;
    }
}

TEST_F(TaskEditorModelTest, EditingIgnoresTheRowLimitAndKeepsEmptyListsAsDesigned) {
    // 12 conditions and 11 actions exceed the ten-row limit that only applies when adding rows by
    // hand.
    std::vector<Condition> conditions(12, exists("p"));
    std::vector<Action> actions(11, endAction("q"));
    conditions.back().processName = "last";
    actions.back().targetName = "last";
    seed({makeTask(conditions, {}), makeTask({}, actions), makeTask({}, {})});

    open(1);
    // Opening shows all rows regardless of the limit, and the layout grows to fit: condition row
    // 12 is at 40 + 264.
    EXPECT_EQ(rows(RowKind::Condition).size(), 12u);
    EXPECT_EQ(rows(RowKind::Condition)[11].text, "last");
    // A task with no actions still shows one empty action row, as a new task does.
    EXPECT_EQ(rows(RowKind::Action), std::vector<EditorRow>{EditorRow{}});
    EXPECT_EQ(editor->layout().of(RowKind::Condition).at(11).top, 40 + 11 * 24);
    EXPECT_EQ(editor->layout().okButtonTop, 108 + 11 * 24);

    open(2);
    EXPECT_EQ(rows(RowKind::Condition), std::vector<EditorRow>{EditorRow{}});
    EXPECT_EQ(rows(RowKind::Action).size(), 11u);
    EXPECT_EQ(rows(RowKind::Action)[10].text, "last");
    // Row 11 gets the remove caption like any row after the first.
    EXPECT_EQ(editor->layout().of(RowKind::Action).at(10).buttonCaption, "移除动作");
    EXPECT_EQ(editor->layout().okButtonTop, 108 + 10 * 24);
    EXPECT_EQ(editor->layout().windowHeight, 108 + 10 * 24 + 72);

    // A task with neither conditions nor actions opens like a new task.
    open(3);
    EXPECT_EQ(rows(RowKind::Condition), std::vector<EditorRow>{EditorRow{}});
    EXPECT_EQ(rows(RowKind::Action), std::vector<EditorRow>{EditorRow{}});
}

// A file may hold numbers the selector boxes have no item for; such a box selects nothing, and
// storing reads what it selects.
TEST_F(TaskEditorModelTest, ValuesWithoutAnItemSelectNothing) {
    // Join 7, presence -2 and kind 3 match no item in their boxes.
    seed({makeTask({{static_cast<ConditionJoin>(7), "a", static_cast<ProcessPresence>(-2), ""}},
                   {{"b", "", static_cast<ActionKind>(3), ""}})});
    open(1);
    // A value with no item shows as -1 in its box, meaning no selection; the action's presence
    // field stays 0.
    EXPECT_EQ(rows(RowKind::Condition), (std::vector<EditorRow>{{-1, -1, "a"}}));
    EXPECT_EQ(rows(RowKind::Action), (std::vector<EditorRow>{{-1, 0, "b"}}));
}

}  // namespace
}  // namespace vardex::testing
