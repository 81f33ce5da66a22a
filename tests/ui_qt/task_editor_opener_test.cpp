// Opening the editor modally, in the mode its caller gives.
#include <QTest>
#include <QTimer>
#include <functional>

#include "editor_fixture.h"
#include "ui_qt/task_editor_opener.h"

namespace vardex::testing {
namespace {

class TaskEditorOpenerTest : public EditorTest {
protected:
    // Runs `inside` on the modal editor once it is up, then opens it and waits until it closes.
    void openWith(TaskEditorOpener& opener, std::int32_t taskId,
                  std::function<void(TaskEditor&)> inside) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* shown = qobject_cast<TaskEditor*>(QApplication::activeModalWidget());
            ASSERT_NE(shown, nullptr);
            ran = true;
            inside(*shown);
            // A test that failed inside must not leave the modal loop running.
            if (shown->isVisible()) {
                shown->close();
            }
        });
        opener.openTaskEditor(taskId);
        EXPECT_TRUE(ran);
    }
};

TEST_F(TaskEditorOpenerTest, AddingAfterEditingTaskThreeAppendsANewTask) {
    for (const char* name : {"one", "two", "three"}) {
        seed({makeTask({{ConditionJoin::Or, name, ProcessPresence::Exists, ""}},
                       {{name, "", ActionKind::End, ""}})});
    }
    const std::vector<Task> before = table.tasks();
    TaskEditorOpener opener(services());

    openWith(opener, 3, [&](TaskEditor& shown) {
        EXPECT_EQ(shown.editedTaskId(), 3);
        EXPECT_EQ(shown.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(shown.parentWidget(), nullptr);
        EXPECT_EQ(shown.rows().conditionProcessBoxes.at(0)->currentText(), QStringLiteral("three"));
        shown.rows().conditionProcessBoxes.at(0)->setEditText(QStringLiteral("discarded"));
        shown.close();  // the close box: nothing stored
    });
    EXPECT_EQ(opener.editedTaskId(), 3);
    EXPECT_EQ(table.tasks(), before);
    EXPECT_EQ(saves, 0);

    openWith(opener, 0, [&](TaskEditor& shown) {
        EXPECT_EQ(shown.editedTaskId(), 0);
        ASSERT_EQ(shown.rows().conditionCount(), 1u);
        ASSERT_EQ(shown.rows().actionCount(), 1u);
        EXPECT_EQ(shown.rows().conditionProcessBoxes[0]->currentText(), QString());
        EXPECT_EQ(shown.rows().actionProcessBoxes[0]->currentText(), QString());
        shown.rows().conditionProcessBoxes[0]->setEditText(QStringLiteral("four"));
        shown.rows().actionProcessBoxes[0]->setEditText(QStringLiteral("/opt/four"));
        QTest::mouseClick(shown.findChild<QPushButton*>(QStringLiteral("按钮确定")),
                          Qt::LeftButton);
    });
    ASSERT_EQ(table.count(), 4);
    EXPECT_EQ(table.at(3), before.at(2));
    EXPECT_EQ(table.at(4).conditions.at(0).processName, "four");
    EXPECT_EQ(table.at(4).actions.at(0).targetPath, "/opt/");
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(refreshes, 1);
}

}  // namespace
}  // namespace vardex::testing
