// The task editor's window: the form, rows of widgets that follow the model, the layout and the
// teardown.
#include <QKeyEvent>
#include <QPointer>
#include <QTest>

#include "editor_fixture.h"
#include "ui_qt/form_widgets.h"

namespace vardex::testing {
namespace {

// Collects the item texts only, in order, for comparing a selector's list with the form's.
QStringList itemsOf(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) {
        items << box.itemText(i);
    }
    return items;
}

// One widget of the designed form, found by object name; items stays empty for labels, buttons and
// process boxes.
struct FormControl {
    const char* name;
    const char* kind;  // "label", "button", "list" (selector), "edit" (process box)
    QString text;      // caption, or the selected item of a selector
    QRect geometry;    // after the layout of a new task
    QStringList items;
};

class TaskEditorFormTest : public EditorTest {};

TEST_F(TaskEditorFormTest, NewTaskShowsTheDesignedFormWithOneRowOfEach) {
    open(0);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("任务配置"));
    EXPECT_EQ(editor->parent(), nullptr);
    EXPECT_TRUE(editor->isModal());
    EXPECT_EQ(editor->width(), 676);
    // The window keeps its designed width, and the height is the confirm button's top plus 72 (108
    // + 72).
    EXPECT_EQ(editor->height(), 180);  // 4 less than designed: "确定" moved from 112 to 108

    // Each geometry is x, y, width, height; within a row, labels sit 2 pixels below the boxes (42
    // against 40), and buttons 2 pixels above.
    const std::vector<FormControl> form = {
        {"标签当", "label", QStringLiteral("当"), {8, 18, 40, 16}, {}},
        {"条件1条件组合框",
         "list",
         QStringLiteral("或"),
         {8, 40, 40, 20},
         {QStringLiteral("或"), QStringLiteral("且")}},
        {"条件1标签头", "label", QStringLiteral("进程："), {8, 42, 32, 16}, {}},
        {"条件1进程组合框", "edit", QString(), {52, 40, 416, 20}, {}},
        {"条件1存在不存在组合框",
         "list",
         QStringLiteral("存在"),
         {472, 40, 80, 20},
         {QStringLiteral("存在"), QStringLiteral("不存在")}},
        {"条件1标签尾", "label", QStringLiteral("时，"), {560, 42, 32, 16}, {}},
        {"条件1按钮", "button", QStringLiteral("添加条件"), {592, 38, 72, 24}, {}},
        {"动作1标签头", "label", QStringLiteral("执行："), {8, 66, 32, 16}, {}},
        {"动作1动作组合框",
         "list",
         QStringLiteral("启动"),
         {52, 64, 92, 20},
         {QStringLiteral("启动"), QStringLiteral("结束"), QStringLiteral("低权限启动")}},
        {"动作1进程组合框", "edit", QString(), {152, 64, 400, 20}, {}},
        {"动作1标签尾", "label", QStringLiteral("进程"), {560, 66, 32, 16}, {}},
        {"动作1按钮", "button", QStringLiteral("添加动作"), {592, 62, 72, 24}, {}},
        {"标签最后一行", "label", QStringLiteral("的操作。"), {8, 88, 48, 16}, {}},
        {"按钮确定", "button", QStringLiteral("确定"), {259, 108, 152, 32}, {}},
    };
    // SCOPED_TRACE names the control in any failure, and ASSERT_NE stops before a missing name is
    // dereferenced.
    for (const FormControl& c : form) {
        SCOPED_TRACE(c.name);
        QWidget* w = named<QWidget>(c.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), c.geometry);
        const std::string kind = c.kind;
        if (kind == "label") {
            EXPECT_EQ(qobject_cast<QLabel*>(w)->text(), c.text);
        } else if (kind == "button") {
            EXPECT_EQ(qobject_cast<QPushButton*>(w)->text(), c.text);
        } else {
            auto* box = qobject_cast<QComboBox*>(w);
            ASSERT_NE(box, nullptr);
            // Only process boxes are editable, and only they may be ProcessComboBox; the selectors
            // are plain combo boxes.
            EXPECT_EQ(box->isEditable(), kind == "edit");
            EXPECT_EQ(box->currentText(), c.text);
            EXPECT_EQ(itemsOf(*box), c.items);
            EXPECT_EQ(qobject_cast<ProcessComboBox*>(w) != nullptr, kind == "edit");
        }
    }
    // Row 1 has no join: "进程：" stands where its box is.
    EXPECT_FALSE(named<QWidget>("条件1条件组合框")->isVisible());
    EXPECT_TRUE(named<QWidget>("条件1标签头")->isVisible());
    EXPECT_TRUE(named<QWidget>("条件1进程组合框")->isVisible());

    // The rows hold the form's own row 1, in the form's order of a row, tagged 1.
    const std::vector<QWidget*> conditionRow(row(RowKind::Condition, 1).controls.begin(),
                                             row(RowKind::Condition, 1).controls.end());
    EXPECT_EQ(
        conditionRow,
        (std::vector<QWidget*>{named<QWidget>("条件1条件组合框"), named<QWidget>("条件1进程组合框"),
                               named<QWidget>("条件1存在不存在组合框"),
                               named<QWidget>("条件1标签尾"), named<QWidget>("条件1按钮")}));
    const std::vector<QWidget*> actionRow(row(RowKind::Action, 1).controls.begin(),
                                          row(RowKind::Action, 1).controls.end());
    EXPECT_EQ(actionRow, (std::vector<QWidget*>{
                             named<QWidget>("动作1标签头"), named<QWidget>("动作1动作组合框"),
                             named<QWidget>("动作1进程组合框"), named<QWidget>("动作1标签尾"),
                             named<QWidget>("动作1按钮")}));
    // Every control of row 1 is tagged with row number 1; removing rows renumbers these tags.
    for (QWidget* control : conditionRow) {
        EXPECT_EQ(rowTagOf(*control), 1);
    }
    for (QWidget* control : actionRow) {
        EXPECT_EQ(rowTagOf(*control), 1);
    }
}

// Which kind of row a case works on.
struct KindCase {
    const char* label;
    RowKind kind;
    // Caption of row 1's button, caption of every later row's button, and the message shown when
    // an eleventh row is asked for.
    QString addCaption;
    QString removeCaption;
    const char* limitMessage;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const KindCase& kind, std::ostream* os) {
    *os << kind.label;
}

// Every helper reads the case's row kind, so each test runs once for conditions and once for
// actions; row numbers count from 1.
class EditorWindowRowsTest : public EditorTest, public ::testing::WithParamInterface<KindCase> {
protected:
    RowKind kind() const { return GetParam().kind; }
    std::size_t count() const { return rows(kind()).size(); }
    QPushButton* button(std::size_t number) const { return row(kind(), number).button; }
    ProcessComboBox* process(std::size_t number) const { return row(kind(), number).process; }
    std::vector<QWidget*> controls(std::size_t number) const {
        const auto& widgets = row(kind(), number).controls;
        return {widgets.begin(), widgets.end()};
    }
    // Always clicks row 1's button, which adds a row; the buttons of later rows remove their own
    // row.
    void clickAdd(int times) {
        for (int i = 0; i < times; ++i) {
            QTest::mouseClick(button(1), Qt::LeftButton);
        }
    }
    QWidget* okButton() const { return named<QWidget>("按钮确定"); }
    QWidget* closingLabel() const { return named<QWidget>("标签最后一行"); }
};

TEST_P(EditorWindowRowsTest, TenRowsAreTheLimit) {
    open(0);
    // Nine clicks on top of row 1 reach the limit of ten.
    clickAdd(9);
    ASSERT_EQ(count(), 10u);
    // The model holds as many rows as the window shows.
    EXPECT_EQ(model->rowCount(kind()), 10u);
    EXPECT_TRUE(messages.infos.empty());
    EXPECT_EQ(button(10)->text(), GetParam().removeCaption);
    EXPECT_EQ(button(1)->text(), GetParam().addCaption);
    const int okTop = okButton()->y();

    // An eleventh click only shows the message: the row count and the layout stay as they were.
    clickAdd(1);
    EXPECT_EQ(messages.infos, std::vector<std::string>{GetParam().limitMessage});
    EXPECT_EQ(count(), 10u);
    EXPECT_EQ(okButton()->y(), okTop);
    // 9 more rows of 24 pixels below the one-row layout.
    EXPECT_EQ(okTop, 108 + 9 * 24);
    // The 72 pixels below the confirm button's top hold at any height: 108 + 72 = 180 for one row,
    // 324 + 72 = 396 here.
    EXPECT_EQ(editor->height(), okTop + 72);
}

TEST_P(EditorWindowRowsTest, RemovingRowTwoOfFourClosesTheGap) {
    open(0);
    clickAdd(3);
    for (std::size_t number = 1; number <= 4; ++number) {
        // Distinct texts row1 to row4 show which widgets survive and where they move.
        process(number)->setEditText(QStringLiteral("row%1").arg(number));
    }
    const int top3 = button(3)->y();
    const int top4 = button(4)->y();
    const int labelTop = closingLabel()->y();
    const int okTop = okButton()->y();
    const int height = editor->height();
    // A QPointer turns null when its widget is deleted, so these show whether row 2's controls are
    // destroyed.
    std::vector<QPointer<QWidget>> removed;
    for (QWidget* w : controls(2)) {
        removed.emplace_back(w);
    }

    QTest::mouseClick(button(2), Qt::LeftButton);
    // The pending deletions must run before the pointers are checked; until then they may still be
    // set.
    deliverDeletions();

    ASSERT_EQ(count(), 3u);
    for (const QPointer<QWidget>& w : removed) {
        EXPECT_TRUE(w.isNull());
    }
    // Rows 3 and 4 become rows 2 and 3 and keep their text.
    EXPECT_EQ(process(2)->currentText(), QStringLiteral("row3"));
    EXPECT_EQ(process(3)->currentText(), QStringLiteral("row4"));
    // Each moved row rises by exactly one row height, 24 pixels.
    EXPECT_EQ(button(2)->y(), top3 - 24);
    EXPECT_EQ(button(3)->y(), top4 - 24);
    // Tags are renumbered to the rows' new positions.
    for (std::size_t number = 1; number <= 3; ++number) {
        for (QWidget* w : controls(number)) {
            EXPECT_EQ(rowTagOf(*w), static_cast<std::int32_t>(number));
        }
    }
    EXPECT_EQ(closingLabel()->y(), labelTop - 24);
    EXPECT_EQ(okButton()->y(), okTop - 24);
    EXPECT_EQ(editor->height(), height - 24);
    // Even after shrinking, the window stays 72 pixels taller than the confirm button's top.
    EXPECT_EQ(editor->height(), okButton()->y() + 72);

    // The moved rows keep their own buttons: row 2 (formerly 3) removes itself, and what is
    // typed into a moved row reaches that row.
    process(3)->setEditText(QStringLiteral("typed"));
    QTest::mouseClick(button(2), Qt::LeftButton);
    ASSERT_EQ(count(), 2u);
    EXPECT_EQ(process(2)->currentText(), QStringLiteral("typed"));
    // Removing row 2 (text "row3") leaves "row1" and the text typed into the moved box, so the
    // model follows the moved widget, not its old position.
    EXPECT_EQ(model->rows(kind()).at(0).text, "row1");
    EXPECT_EQ(model->rows(kind()).at(1).text, "typed");
}

TEST_P(EditorWindowRowsTest, NewRowStartsFromTheFormNotFromRowOne) {
    open(0);
    process(1)->setEditText(QStringLiteral("typed.exe"));
    // Row 1's selectors are moved to index 1, so a new row copied from row 1 would show it.
    for (QComboBox* selector :
         {row(RowKind::Condition, 1).choice, row(RowKind::Condition, 1).presence,
          row(RowKind::Action, 1).choice}) {
        selector->setCurrentIndex(1);
    }
    clickAdd(1);
    ASSERT_EQ(count(), 2u);
    // The new row's box has no text and no items, whatever row 1 holds.
    EXPECT_EQ(process(2)->currentText(), QString());
    EXPECT_EQ(process(2)->count(), 0);
    EXPECT_EQ(process(1)->currentText(), QStringLiteral("typed.exe"));
    const std::vector<QWidget*> copy = controls(2);
    const std::vector<QWidget*> original = controls(1);
    // A copy matches its original's class, size and x, one row (24 pixels) lower, and has no
    // object name.
    for (std::size_t i = 0; i < copy.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(copy[i]->metaObject(), original[i]->metaObject());
        EXPECT_EQ(copy[i]->size(), original[i]->size());
        EXPECT_EQ(copy[i]->x(), original[i]->x());
        EXPECT_EQ(copy[i]->y(), original[i]->y() + 24);
        EXPECT_TRUE(copy[i]->isVisible());
        EXPECT_TRUE(copy[i]->objectName().isEmpty());
        if (auto* box = qobject_cast<QComboBox*>(copy[i])) {
            EXPECT_EQ(itemsOf(*box), itemsOf(*qobject_cast<QComboBox*>(original[i])));
            // Selectors start on their first item; the process box has no current item, index -1.
            EXPECT_EQ(box->currentIndex(), box->isEditable() ? -1 : 0);
        }
    }
    if (kind() == RowKind::Condition) {
        // From row 2 on the join shows; the head label stays where row 1 has it.
        EXPECT_EQ(row(kind(), 2).choice->currentText(), QStringLiteral("或"));
        EXPECT_EQ(row(kind(), 2).presence->currentText(), QStringLiteral("存在"));
        // The head label stays at y 42, row 1's label offset, after a row is added.
        EXPECT_EQ(named<QWidget>("条件1标签头")->y(), 42);
    } else {
        EXPECT_EQ(row(kind(), 2).choice->currentText(), QStringLiteral("启动"));
    }
}

// Conditions and actions differ only in their captions and their limit message.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EditorWindowRowsTest,
    ::testing::Values(KindCase{"conditions", RowKind::Condition, QStringLiteral("添加条件"),
                               QStringLiteral("移除条件"), "最多支持10个条件！"},
                      KindCase{"actions", RowKind::Action, QStringLiteral("添加动作"),
                               QStringLiteral("移除动作"), "最多支持10个动作！"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(TaskEditorFormTest, TenRowsOfEachGiveTheTallestWindow) {
    open(0);
    for (int i = 0; i < 9; ++i) {
        QTest::mouseClick(row(RowKind::Condition, 1).button, Qt::LeftButton);
        QTest::mouseClick(row(RowKind::Action, 1).button, Qt::LeftButton);
    }
    // Condition rows start at y 40 and step by 24, so condition 10 sits at 40 + 9 * 24 = 256.
    EXPECT_EQ(row(RowKind::Condition, 10).choice->y(), 40 + 9 * 24);
    // Actions follow the tenth condition: action 1 at 40 + 10 * 24 = 280.
    EXPECT_EQ(row(RowKind::Action, 1).choice->y(), 40 + 10 * 24);
    // An action row's first control is its head label, 2 pixels below the row: 40 + 19 * 24 + 2 =
    // 498.
    EXPECT_EQ(row(RowKind::Action, 10).controls[0]->y(), 40 + 19 * 24 + 2);
    // 108 + 18 * 24 = 540, counting 18 rows beyond the one row of each kind.
    EXPECT_EQ(named<QWidget>("按钮确定")->y(), 540);
    // 540 + 72 = 612, the same margin below the confirm button as for one row.
    EXPECT_EQ(editor->height(), 612);
}

TEST_F(TaskEditorFormTest, EditingShowsEveryConditionAndAction) {
    seed({makeTask({{ConditionJoin::And, "a.exe", ProcessPresence::Exists, "old"},
                    {ConditionJoin::And, "b.exe", ProcessPresence::NotExists, ""}},
                   {{"c.exe", "/opt/tools", ActionKind::Start, ""},
                    {"d.exe", "/opt/tools/", ActionKind::End, ""}})});
    // open(1) edits task 1, which holds two conditions and two actions.
    open(1);
    ASSERT_EQ(rows(RowKind::Condition).size(), 2u);
    ASSERT_EQ(rows(RowKind::Action).size(), 2u);
    const RowWidgets& first = row(RowKind::Condition, 1);
    const RowWidgets& second = row(RowKind::Condition, 2);
    EXPECT_EQ(first.process->currentText(), QStringLiteral("a.exe"));
    // Row 1's join is set although hidden, so that storing keeps it.
    EXPECT_EQ(first.choice->currentIndex(), 1);
    EXPECT_FALSE(first.choice->isVisible());
    EXPECT_TRUE(named<QWidget>("条件1标签头")->isVisible());
    EXPECT_TRUE(second.choice->isVisible());
    EXPECT_EQ(second.choice->currentText(), QStringLiteral("且"));
    EXPECT_EQ(second.process->currentText(), QStringLiteral("b.exe"));
    EXPECT_EQ(second.presence->currentText(), QStringLiteral("不存在"));
    EXPECT_EQ(second.button->text(), QStringLiteral("移除条件"));
    EXPECT_EQ(row(RowKind::Action, 2).choice->currentText(), QStringLiteral("结束"));
    // The start action's directory "/opt/tools" has no trailing slash; the shown path adds one
    // before the name.
    EXPECT_EQ(row(RowKind::Action, 1).process->currentText(), QStringLiteral("/opt/tools/c.exe"));
    // The end action shows only the name; its directory is left out.
    EXPECT_EQ(row(RowKind::Action, 2).process->currentText(), QStringLiteral("d.exe"));
    // One extra row of each kind moves the confirm button down by 2 * 24.
    EXPECT_EQ(named<QWidget>("按钮确定")->y(), 108 + 2 * 24);
}

TEST_F(TaskEditorFormTest, EveryCloseTearsTheRowsDown) {
    seed({makeTask({{ConditionJoin::Or, "a", ProcessPresence::Exists, ""},
                    {ConditionJoin::And, "b", ProcessPresence::Exists, ""}},
                   {{"c", "", ActionKind::End, ""}})});
    // The same task goes through both closings: first the close box, then 确定.
    for (bool byOk : {false, true}) {
        SCOPED_TRACE(byOk ? "stored" : "close box");
        open(1);
        std::vector<QPointer<QWidget>> controls;
        // Gathers every row's controls of both kinds, so all of them can be checked as destroyed.
        for (RowKind kind : kRowKinds) {
            for (const RowWidgets& r : rows(kind)) {
                controls.insert(controls.end(), r.controls.begin(), r.controls.end());
            }
        }
        row(RowKind::Condition, 2).process->setEditText(QStringLiteral("changed"));
        if (byOk) {
            QTest::mouseClick(named<QPushButton>("按钮确定"), Qt::LeftButton);
        } else {
            editor->close();
        }
        deliverDeletions();
        EXPECT_FALSE(editor->isVisible());
        EXPECT_TRUE(rows(RowKind::Condition).empty());
        EXPECT_TRUE(rows(RowKind::Action).empty());
        for (const QPointer<QWidget>& w : controls) {
            EXPECT_TRUE(w.isNull());
        }
        // Only the pass through 确定 stores the change to condition 2; the close box leaves "b".
        EXPECT_EQ(table.at(1).conditions.at(1).processName, byOk ? "changed" : "b");
        EXPECT_EQ(saves, byOk ? 1 : 0);
    }
}

TEST_F(TaskEditorFormTest, EscapeDiscardsLikeTheCloseBox) {
    seed({makeTask({exists("a")}, {endAction("b")})});
    const Task before = table.at(1);
    open(1);
    ProcessComboBox* box = row(RowKind::Condition, 1).process;
    box->setEditText(QStringLiteral("changed"));
    box->setFocus();
    // From inside a process box, where the typing happens.
    QTest::keyClick(box, Qt::Key_Escape);
    deliverDeletions();
    EXPECT_FALSE(editor->isVisible());
    // Rejected is the result reject() sets, the same outcome the close box gives a QDialog.
    EXPECT_EQ(editor->result(), QDialog::Rejected);
    EXPECT_TRUE(rows(RowKind::Condition).empty());
    // The stored task still equals the copy taken before the editor opened.
    EXPECT_EQ(table.at(1), before);
    EXPECT_EQ(saves, 0);
}

}  // namespace
}  // namespace vardex::testing
