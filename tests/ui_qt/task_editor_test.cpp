// The task editor's form, rows, layout, filling from a task and teardown.
#include <QKeyEvent>
#include <QPointer>
#include <QTest>

#include "editor_fixture.h"

namespace vardex::testing {
namespace {

QStringList itemsOf(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) {
        items << box.itemText(i);
    }
    return items;
}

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
    EXPECT_EQ(editor->height(), 180);  // 4 less than designed: "确定" moved from 112 to 108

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

    // The ten lists hold the form's own row 1, in the lists' order.
    EXPECT_EQ(rows().conditionJoinBoxes,
              std::vector<QComboBox*>{named<QComboBox>("条件1条件组合框")});
    EXPECT_EQ(rows().conditionProcessBoxes.at(0), named<ProcessComboBox>("条件1进程组合框"));
    EXPECT_EQ(rows().conditionPresenceBoxes.at(0), named<QComboBox>("条件1存在不存在组合框"));
    EXPECT_EQ(rows().conditionTailLabels.at(0), named<QLabel>("条件1标签尾"));
    EXPECT_EQ(rows().conditionButtons.at(0), named<QPushButton>("条件1按钮"));
    EXPECT_EQ(rows().actionHeadLabels, std::vector<QLabel*>{named<QLabel>("动作1标签头")});
    EXPECT_EQ(rows().actionKindBoxes.at(0), named<QComboBox>("动作1动作组合框"));
    EXPECT_EQ(rows().actionProcessBoxes.at(0), named<ProcessComboBox>("动作1进程组合框"));
    EXPECT_EQ(rows().actionTailLabels.at(0), named<QLabel>("动作1标签尾"));
    EXPECT_EQ(rows().actionButtons.at(0), named<QPushButton>("动作1按钮"));
    for (QObject* control :
         std::initializer_list<QObject*>{rows().conditionJoinBoxes[0], rows().conditionButtons[0],
                                         rows().actionHeadLabels[0], rows().actionButtons[0]}) {
        EXPECT_EQ(rowTagOf(*control), 1);
    }
}

// Which kind of row a case works on, and how to read that kind's lists.
struct RowKind {
    const char* label;
    bool condition;
    QString addCaption;
    QString removeCaption;
    QString limitMessage;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RowKind& kind, std::ostream* os) {
    *os << kind.label;
}

const RowKind kConditionRows{"conditions", true, QStringLiteral("添加条件"),
                             QStringLiteral("移除条件"), QStringLiteral("最多支持10个条件！")};
const RowKind kActionRows{"actions", false, QStringLiteral("添加动作"), QStringLiteral("移除动作"),
                          QStringLiteral("最多支持10个动作！")};

class TaskEditorRowsTest : public EditorTest, public ::testing::WithParamInterface<RowKind> {
protected:
    bool conditions() const { return GetParam().condition; }
    std::size_t count() const {
        return conditions() ? rows().conditionCount() : rows().actionCount();
    }
    QPushButton* button(std::size_t row) const {
        return (conditions() ? rows().conditionButtons : rows().actionButtons).at(row - 1);
    }
    ProcessComboBox* process(std::size_t row) const {
        return (conditions() ? rows().conditionProcessBoxes : rows().actionProcessBoxes)
            .at(row - 1);
    }
    // The five controls of a row, in the lists' order.
    std::vector<QWidget*> controls(std::size_t row) const {
        if (conditions()) {
            const ConditionRowControls r = rows().condition(row - 1);
            return {r.join, r.process, r.presence, r.tail, r.button};
        }
        const ActionRowControls r = rows().action(row - 1);
        return {r.head, r.kind, r.process, r.tail, r.button};
    }
    void clickAdd(int times) {
        for (int i = 0; i < times; ++i) {
            QTest::mouseClick(button(1), Qt::LeftButton);
        }
    }
    QWidget* okButton() const { return named<QWidget>("按钮确定"); }
    QWidget* closingLabel() const { return named<QWidget>("标签最后一行"); }
};

TEST_P(TaskEditorRowsTest, TenRowsAreTheLimit) {
    open(0);
    clickAdd(9);
    ASSERT_EQ(count(), 10u);
    EXPECT_TRUE(messages.infos.isEmpty());
    EXPECT_EQ(button(10)->text(), GetParam().removeCaption);
    EXPECT_EQ(button(1)->text(), GetParam().addCaption);
    const int okTop = okButton()->y();

    clickAdd(1);
    EXPECT_EQ(messages.infos, QStringList{GetParam().limitMessage});
    EXPECT_EQ(count(), 10u);
    EXPECT_EQ(okButton()->y(), okTop);
    // 9 more rows of 24 pixels below the one-row layout.
    EXPECT_EQ(okTop, 108 + 9 * 24);
    EXPECT_EQ(editor->height(), okTop + 72);
}

TEST_P(TaskEditorRowsTest, RemovingRowTwoOfFourClosesTheGap) {
    open(0);
    clickAdd(3);
    for (std::size_t row = 1; row <= 4; ++row) {
        process(row)->setEditText(QStringLiteral("row%1").arg(row));
    }
    const int top3 = button(3)->y();
    const int top4 = button(4)->y();
    const int labelTop = closingLabel()->y();
    const int okTop = okButton()->y();
    const int height = editor->height();
    std::vector<QPointer<QWidget>> removed;
    for (QWidget* w : controls(2)) {
        removed.emplace_back(w);
    }

    QTest::mouseClick(button(2), Qt::LeftButton);
    deliverDeletions();

    ASSERT_EQ(count(), 3u);
    for (const QPointer<QWidget>& w : removed) {
        EXPECT_TRUE(w.isNull());
    }
    EXPECT_EQ(process(2)->currentText(), QStringLiteral("row3"));
    EXPECT_EQ(process(3)->currentText(), QStringLiteral("row4"));
    EXPECT_EQ(button(2)->y(), top3 - 24);
    EXPECT_EQ(button(3)->y(), top4 - 24);
    for (std::size_t row = 1; row <= 3; ++row) {
        for (QWidget* w : controls(row)) {
            EXPECT_EQ(rowTagOf(*w), static_cast<std::int32_t>(row));
        }
    }
    EXPECT_EQ(closingLabel()->y(), labelTop - 24);
    EXPECT_EQ(okButton()->y(), okTop - 24);
    EXPECT_EQ(editor->height(), height - 24);
    EXPECT_EQ(editor->height(), okButton()->y() + 72);

    // The moved rows keep their own buttons: row 2 (formerly 3) removes itself.
    QTest::mouseClick(button(2), Qt::LeftButton);
    ASSERT_EQ(count(), 2u);
    EXPECT_EQ(process(2)->currentText(), QStringLiteral("row4"));
}

TEST_P(TaskEditorRowsTest, NewRowStartsFromTheFormNotFromRowOne) {
    open(0);
    process(1)->setEditText(QStringLiteral("typed.exe"));
    for (QComboBox* selector : {rows().conditionJoinBoxes[0], rows().conditionPresenceBoxes[0],
                                rows().actionKindBoxes[0]}) {
        selector->setCurrentIndex(1);
    }
    clickAdd(1);
    ASSERT_EQ(count(), 2u);
    EXPECT_EQ(process(2)->currentText(), QString());
    EXPECT_EQ(process(2)->count(), 0);
    EXPECT_EQ(process(1)->currentText(), QStringLiteral("typed.exe"));
    const std::vector<QWidget*> copy = controls(2);
    const std::vector<QWidget*> original = controls(1);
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
            EXPECT_EQ(box->currentIndex(), box->isEditable() ? -1 : 0);
        }
    }
    if (conditions()) {
        // From row 2 on the join shows; the head label stays where row 1 has it.
        EXPECT_EQ(rows().conditionJoinBoxes[1]->currentText(), QStringLiteral("或"));
        EXPECT_EQ(rows().conditionPresenceBoxes[1]->currentText(), QStringLiteral("存在"));
        EXPECT_EQ(named<QWidget>("条件1标签头")->y(), 42);
    } else {
        EXPECT_EQ(rows().actionKindBoxes[1]->currentText(), QStringLiteral("启动"));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TaskEditorRowsTest, ::testing::Values(kConditionRows, kActionRows),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(TaskEditorFormTest, TenRowsOfEachGiveTheTallestWindow) {
    open(0);
    for (int i = 0; i < 9; ++i) {
        QTest::mouseClick(rows().conditionButtons[0], Qt::LeftButton);
        QTest::mouseClick(rows().actionButtons[0], Qt::LeftButton);
    }
    EXPECT_EQ(rows().conditionJoinBoxes[9]->y(), 40 + 9 * 24);
    EXPECT_EQ(rows().actionKindBoxes[0]->y(), 40 + 10 * 24);
    EXPECT_EQ(rows().actionHeadLabels[9]->y(), 40 + 19 * 24 + 2);
    EXPECT_EQ(named<QWidget>("按钮确定")->y(), 540);
    EXPECT_EQ(editor->height(), 612);
}

TEST_F(TaskEditorFormTest, EditingShowsEveryConditionAndAction) {
    seed({makeTask({{ConditionJoin::And, "a.exe", ProcessPresence::Exists, "old"},
                    {ConditionJoin::And, "b.exe", ProcessPresence::NotExists, ""}},
                   {{"c.exe", "/opt/tools", ActionKind::Start, ""},
                    {"d.exe", "/opt/tools/", ActionKind::End, ""}})});
    open(1);
    ASSERT_EQ(rows().conditionCount(), 2u);
    ASSERT_EQ(rows().actionCount(), 2u);
    EXPECT_EQ(rows().conditionProcessBoxes[0]->currentText(), QStringLiteral("a.exe"));
    // Row 1's join is set although hidden, so that storing keeps it.
    EXPECT_EQ(rows().conditionJoinBoxes[0]->currentIndex(), 1);
    EXPECT_FALSE(rows().conditionJoinBoxes[0]->isVisible());
    EXPECT_TRUE(named<QWidget>("条件1标签头")->isVisible());
    EXPECT_TRUE(rows().conditionJoinBoxes[1]->isVisible());
    EXPECT_EQ(rows().conditionJoinBoxes[1]->currentText(), QStringLiteral("且"));
    EXPECT_EQ(rows().conditionProcessBoxes[1]->currentText(), QStringLiteral("b.exe"));
    EXPECT_EQ(rows().conditionPresenceBoxes[1]->currentText(), QStringLiteral("不存在"));
    EXPECT_EQ(rows().conditionButtons[1]->text(), QStringLiteral("移除条件"));
    EXPECT_EQ(rows().actionKindBoxes[1]->currentText(), QStringLiteral("结束"));
    EXPECT_EQ(rows().actionProcessBoxes[0]->currentText(), QStringLiteral("/opt/tools/c.exe"));
    EXPECT_EQ(rows().actionProcessBoxes[1]->currentText(), QStringLiteral("d.exe"));
    EXPECT_EQ(named<QWidget>("按钮确定")->y(), 108 + 2 * 24);
}

TEST_F(TaskEditorFormTest, ActionDisplayTextJoinsFolderAndNameOnlyForStarts) {
    struct Case {
        ActionKind kind;
        std::string path;
        std::string name;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {ActionKind::Start, "/opt/tools/", "a.exe", "/opt/tools/a.exe"},
        {ActionKind::Start, "/opt/tools", "a.exe", "/opt/tools/a.exe"},
        {ActionKind::LowPrivilegeStart, "/opt/tools", "a.exe", "/opt/tools/a.exe"},
        {ActionKind::Start, "C:\\Tools\\", "a.exe", "C:\\Tools\\a.exe"},
        {ActionKind::Start, "", "a.exe", "a.exe"},
        {ActionKind::LowPrivilegeStart, "/opt/tools/", "", "/opt/tools/"},
        {ActionKind::End, "/opt/tools/", "a.exe", "a.exe"},
        {ActionKind::End, "/opt/tools", "a.exe", "a.exe"},
    };
    std::vector<Action> actions;
    for (const Case& c : cases) {
        actions.push_back({c.name, c.path, c.kind, ""});
    }
    seed({makeTask({{ConditionJoin::Or, "x", ProcessPresence::Exists, ""}}, actions)});
    open(1);
    ASSERT_EQ(rows().actionCount(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows().actionProcessBoxes[i]->currentText(), qs(cases[i].shown));
        EXPECT_EQ(rows().actionKindBoxes[i]->currentIndex(), static_cast<int>(cases[i].kind));
    }
}

TEST_F(TaskEditorFormTest, EditingIgnoresTheRowLimitAndKeepsEmptyListsAsDesigned) {
    std::vector<Condition> conditions(12, {ConditionJoin::Or, "p", ProcessPresence::Exists, ""});
    std::vector<Action> actions(11, {"q", "", ActionKind::End, ""});
    conditions.back().processName = "last";
    actions.back().targetName = "last";
    seed({makeTask(conditions, {}), makeTask({}, actions), makeTask({}, {})});
    open(1);
    EXPECT_EQ(rows().conditionCount(), 12u);
    EXPECT_EQ(rows().conditionProcessBoxes[11]->currentText(), QStringLiteral("last"));
    EXPECT_EQ(rows().conditionJoinBoxes[11]->y(), 40 + 11 * 24);
    EXPECT_EQ(rows().actionCount(), 1u);
    EXPECT_EQ(rows().actionProcessBoxes[0]->currentText(), QString());
    EXPECT_EQ(named<QWidget>("按钮确定")->y(), 108 + 11 * 24);

    open(2);
    EXPECT_EQ(rows().conditionCount(), 1u);
    EXPECT_EQ(rows().conditionProcessBoxes[0]->currentText(), QString());
    EXPECT_EQ(rows().actionCount(), 11u);
    EXPECT_EQ(rows().actionProcessBoxes[10]->currentText(), QStringLiteral("last"));
    EXPECT_EQ(rows().actionButtons[10]->text(), QStringLiteral("移除动作"));
    EXPECT_EQ(named<QWidget>("按钮确定")->y(), 108 + 10 * 24);
    EXPECT_EQ(editor->height(), 108 + 10 * 24 + 72);

    open(3);
    EXPECT_EQ(rows().conditionCount(), 1u);
    EXPECT_EQ(rows().actionCount(), 1u);
    EXPECT_EQ(rows().conditionProcessBoxes[0]->currentText(), QString());
    EXPECT_EQ(rows().conditionPresenceBoxes[0]->currentText(), QStringLiteral("存在"));
    EXPECT_EQ(rows().actionProcessBoxes[0]->currentText(), QString());
    EXPECT_EQ(rows().actionKindBoxes[0]->currentText(), QStringLiteral("启动"));
}

TEST_F(TaskEditorFormTest, EveryCloseTearsTheRowsDown) {
    seed({makeTask({{ConditionJoin::Or, "a", ProcessPresence::Exists, ""},
                    {ConditionJoin::And, "b", ProcessPresence::Exists, ""}},
                   {{"c", "", ActionKind::End, ""}})});
    for (bool byOk : {false, true}) {
        SCOPED_TRACE(byOk ? "stored" : "close box");
        open(1);
        std::vector<QPointer<QWidget>> controls;
        for (std::size_t i = 0; i < rows().conditionCount(); ++i) {
            const ConditionRowControls r = rows().condition(i);
            controls.insert(controls.end(), {r.join, r.process, r.presence, r.tail, r.button});
        }
        const ActionRowControls a = rows().action(0);
        controls.insert(controls.end(), {a.head, a.kind, a.process, a.tail, a.button});
        rows().conditionProcessBoxes[1]->setEditText(QStringLiteral("changed"));
        if (byOk) {
            QTest::mouseClick(named<QPushButton>("按钮确定"), Qt::LeftButton);
        } else {
            editor->close();
        }
        deliverDeletions();
        EXPECT_FALSE(editor->isVisible());
        EXPECT_EQ(rows().conditionCount(), 0u);
        EXPECT_EQ(rows().actionCount(), 0u);
        EXPECT_TRUE(rows().conditionButtons.empty() && rows().actionProcessBoxes.empty());
        for (const QPointer<QWidget>& w : controls) {
            EXPECT_TRUE(w.isNull());
        }
        EXPECT_EQ(table.at(1).conditions.at(1).processName, byOk ? "changed" : "b");
        EXPECT_EQ(saves, byOk ? 1 : 0);
    }
}

TEST_F(TaskEditorFormTest, EscapeDoesNotDiscardTheRows) {
    open(0);
    rows().conditionProcessBoxes[0]->setEditText(QStringLiteral("a"));
    rows().conditionProcessBoxes[0]->setFocus();
    QTest::keyClick(rows().conditionProcessBoxes[0], Qt::Key_Escape);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(rows().conditionCount(), 1u);
}

}  // namespace
}  // namespace vardex::testing
