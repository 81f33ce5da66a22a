// "确定" of the editor's window: what was typed into its widgets is stored, or the editor stays
// open with the message.
#include <QLineEdit>
#include <QTest>

#include "editor_fixture.h"

namespace vardex::testing {
namespace {

// Every test here stores with pressOk, a mouse click on the form's 确定 button.
class TaskEditorStoreTest : public EditorTest {
protected:
    void pressOk() { QTest::mouseClick(named<QPushButton>("按钮确定"), Qt::LeftButton); }
};

TEST_F(TaskEditorStoreTest, TypedRowsAreStoredAndTheEditorCloses) {
    // Task 1 already exists, so the new task must be appended as id 2 and leave task 1 alone.
    seed({makeTask({exists("keep")}, {})});
    open(0);
    QTest::mouseClick(row(RowKind::Condition, 1).button, Qt::LeftButton);
    QTest::mouseClick(row(RowKind::Action, 1).button, Qt::LeftButton);
    // The spaces around " a.exe " are gone in the expected task, so storing trims the typed text.
    row(RowKind::Condition, 1).process->setEditText(QStringLiteral(" a.exe "));
    row(RowKind::Condition, 2).choice->setCurrentIndex(1);
    row(RowKind::Condition, 2).presence->setCurrentIndex(1);
    row(RowKind::Condition, 2).process->setEditText(QStringLiteral("b.exe"));
    row(RowKind::Action, 1).choice->setCurrentIndex(1);
    row(RowKind::Action, 1).process->setEditText(QStringLiteral("x.exe"));
    // Selector index 2 is low-privilege start, which is given a full path here.
    row(RowKind::Action, 2).choice->setCurrentIndex(2);
    row(RowKind::Action, 2).process->setEditText(QStringLiteral("/opt/tools/y"));
    pressOk();

    EXPECT_TRUE(messages.infos.empty());
    ASSERT_EQ(table.count(), 2);
    // Action 2's full path is split at its last slash into the name "y" and the directory
    // "/opt/tools/", trailing slash kept.
    const Task expected =
        makeTask({exists("a.exe"), {ConditionJoin::And, "b.exe", ProcessPresence::NotExists, ""}},
                 {endAction("x.exe"), {"y", "/opt/tools/", ActionKind::LowPrivilegeStart, ""}});
    Task stored = table.at(2);
    // The assigned id is zeroed, so the comparison covers only what was typed.
    stored.id = 0;
    EXPECT_EQ(stored, expected);
    // One store saves once and refreshes once.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(TaskEditorStoreTest, AFailingRowKeepsTheEditorOpenAsTheUserLeftIt) {
    open(0);
    row(RowKind::Condition, 1).process->setEditText(QStringLiteral("game"));
    // Action row 1 stays on selector index 0, start, which needs a full path, so a bare name makes
    // the store fail.
    row(RowKind::Action, 1).process->setEditText(QStringLiteral(" notepad.exe "));
    pressOk();

    EXPECT_EQ(messages.infos, std::vector<std::string>{"启动进程需要提供完整路径！"});
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(editor->isVisible());
    // The failing text keeps its spaces: a failed store writes no trimmed text back into the box.
    EXPECT_EQ(row(RowKind::Action, 1).process->currentText(), QStringLiteral(" notepad.exe "));
}

TEST_F(TaskEditorStoreTest, TheBoxThatFailedTakesTheFocus) {
    struct Case {
        RowKind kind;
        std::size_t row;
        const char* message;
    };
    // Action 2 stays empty in every case, so each expected message also fixes the order of checks:
    // conditions before actions, and action row 1 before row 2. Only the first failure is
    // reported.
    const Case cases[] = {
        {RowKind::Condition, 2, "条件进程不能为空！"},
        {RowKind::Action, 2, "目标进程不能为空！"},
        {RowKind::Action, 1, "启动进程需要提供完整路径！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Each pass starts from an empty message list and a fresh open(0).
        messages.infos.clear();
        open(0);
        QTest::mouseClick(row(RowKind::Condition, 1).button, Qt::LeftButton);
        QTest::mouseClick(row(RowKind::Action, 1).button, Qt::LeftButton);
        row(RowKind::Condition, 1).process->setEditText(QStringLiteral("a"));
        row(RowKind::Condition, 2)
            .process->setEditText(c.kind == RowKind::Condition ? QString() : QStringLiteral("b"));
        // Action 1 is set to start (index 0) only in the path case; end (index 1) accepts the bare
        // name "x".
        row(RowKind::Action, 1).choice->setCurrentIndex(c.row == 1 ? 0 : 1);
        row(RowKind::Action, 1).process->setEditText(QStringLiteral("x"));
        row(RowKind::Action, 2).choice->setCurrentIndex(1);
        row(RowKind::Action, 2).process->setEditText(QString());
        // Focus starts on 确定, so the check below shows that the editor moved it to the failing
        // box.
        named<QPushButton>("按钮确定")->setFocus();
        pressOk();
        EXPECT_EQ(messages.infos, std::vector<std::string>{c.message});
        ProcessComboBox* failed = row(c.kind, c.row).process;
        // The widget that has the focus whenever the editor is the active window.
        QWidget* focused = editor->focusWidget();
        // An editable combo box hands its focus to its line edit, so a child of the failed box
        // counts as well.
        EXPECT_TRUE(focused == failed || failed->isAncestorOf(focused));
        // The whole text is selected, ready to be typed over.
        EXPECT_EQ(failed->lineEdit()->selectedText(), failed->currentText());
    }
}

}  // namespace
}  // namespace vardex::testing
