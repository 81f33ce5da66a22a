// The editor behind the main window's "添加任务" and "编辑", opened as the program opens it.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/task_editor_model.h"
#include "qt_fixture.h"
#include "ui_qt/process_combo_box.h"
#include "ui_qt/task_editor.h"

namespace vardex::testing {
namespace {

class TaskEditorWindowTest : public MainWindowFixture {
protected:
    // Each test starts from a config of three tasks, one to three, each with one condition and one
    // end action; later writeConfig calls in a test replace it before start().
    void SetUp() override {
        std::vector<Task> tasks;
        for (const char* name : {"one", "two", "three"}) {
            tasks.push_back(makeTask({exists(name)}, {endAction(std::string(name) + ".exe")}));
        }
        writeConfig(tasks);
    }

    QTableView* list() const { return child<QTableView>("超级列表框1"); }

    // The ids shown in the list's task rows.
    QStringList shownIds() const {
        QStringList ids;
        for (int row = 0; row < list()->model()->rowCount(); ++row) {
            const QString id = list()->model()->index(row, 0).data().toString();
            // Each task takes two list rows (26 tasks give 52 below), and only one of them has a
            // non-empty id.
            if (!id.isEmpty()) {
                ids << id;
            }
        }
        return ids;
    }

    // Runs `inside` on the modal editor that `trigger` opens.
    void withEditor(const std::function<void()>& trigger,
                    const std::function<void(TaskEditor&)>& inside) {
        bool ran = false;
        // The zero timer fires from the event loop once trigger has opened the editor, when it is
        // the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* shown = qobject_cast<TaskEditor*>(QApplication::activeModalWidget());
            // ASSERT_NE returns from the lambda only; ran then stays false and the EXPECT_TRUE
            // below reports it.
            ASSERT_NE(shown, nullptr);
            ran = true;
            inside(*shown);
            // A test that failed inside must not leave the modal loop running.
            if (shown->isVisible()) {
                shown->close();
            }
        });
        trigger();
        settle();
        EXPECT_TRUE(ran);
    }

    void clickAddTask() { QTest::mouseClick(child<QPushButton>("按钮添加任务"), Qt::LeftButton); }

    // Selects the row whose first cell holds the id, then triggers the list menu's "编辑" action, as
    // a user would.
    void chooseEditOnRowOfTask(const QString& id) {
        for (int row = 0; row < list()->model()->rowCount(); ++row) {
            if (list()->model()->index(row, 0).data().toString() == id) {
                list()->selectRow(row);
            }
        }
        for (QAction* action : child<QMenu>("列表菜单")->actions()) {
            if (action->text() == QStringLiteral("编辑")) {
                action->trigger();
            }
        }
    }

    // Process box of the first row of the given kind.
    static ProcessComboBox* processBox(TaskEditor& editor, RowKind kind) {
        return editor.rows(kind).at(0).process;
    }
};

TEST_F(TaskEditorWindowTest, AddTaskAfterEditingTaskThreeAppendsAndShowsIt) {
    start();
    ASSERT_EQ(shownIds(), (QStringList{"1", "2", "3"}));
    // A copy of task 3, to show that the close box leaves it untouched.
    const Task third = app->table().at(3);

    withEditor([&] { chooseEditOnRowOfTask(QStringLiteral("3")); },
               [&](TaskEditor& editor) {
                   EXPECT_EQ(editor.model().editedTaskId(), 3);
                   // Modal for the whole program, without an owner.
                   EXPECT_EQ(editor.windowModality(), Qt::ApplicationModal);
                   EXPECT_EQ(editor.parentWidget(), nullptr);
                   EXPECT_EQ(processBox(editor, RowKind::Condition)->currentText(),
                             QStringLiteral("three"));
                   processBox(editor, RowKind::Condition)->setEditText(QStringLiteral("changed"));
                   editor.close();  // the close box: nothing stored
               });
    EXPECT_EQ(app->table().at(3), third);
    // Closing without storing writes nothing to the config file.
    EXPECT_FALSE(fileWritten());

    withEditor([&] { clickAddTask(); },
               [&](TaskEditor& editor) {
                   // editedTaskId 0 marks a new task.
                   EXPECT_EQ(editor.model().editedTaskId(), 0);
                   EXPECT_EQ(processBox(editor, RowKind::Condition)->currentText(), QString());
                   processBox(editor, RowKind::Condition)->setEditText(QStringLiteral("four"));
                   // Action selector index 1 (end) accepts a bare name.
                   editor.rows(RowKind::Action).at(0).choice->setCurrentIndex(1);
                   processBox(editor, RowKind::Action)->setEditText(QStringLiteral("four.exe"));
                   QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("按钮确定")),
                                     Qt::LeftButton);
               });
    ASSERT_EQ(app->table().count(), 4);
    // Task 3 is unchanged and the new task gets id 4 at the end.
    EXPECT_EQ(app->table().at(3), third);
    EXPECT_EQ(app->table().at(4).conditions.at(0).processName, "four");
    // The saved file holds the new task as well as the table.
    EXPECT_EQ(savedTable().count(), 4);
    EXPECT_EQ(shownIds(), (QStringList{"1", "2", "3", "4"}));
}

TEST_F(TaskEditorWindowTest, EditingADisabledTaskStoresItEnabledAndTheListShowsIt) {
    // Task two is written disabled, with the third argument false.
    writeConfig({makeTask({exists("one")}, {endAction("one.exe")}),
                 makeTask({exists("two")}, {endAction("two.exe")}, false)});
    start();

    withEditor([&] { chooseEditOnRowOfTask(QStringLiteral("2")); },
               [&](TaskEditor& editor) {
                   QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("按钮确定")),
                                     Qt::LeftButton);
               });
    // Storing from the editor enables task 2 in the table, in the saved file and in the list's
    // second column.
    EXPECT_TRUE(app->table().at(2).enabled);
    EXPECT_TRUE(savedTable().at(2).enabled);
    bool shownEnabled = false;
    for (int row = 0; row < list()->model()->rowCount(); ++row) {
        if (list()->model()->index(row, 0).data().toString() == QStringLiteral("2")) {
            shownEnabled =
                list()->model()->index(row, 1).data().toString() == QStringLiteral("启用");
        }
    }
    EXPECT_TRUE(shownEnabled);
}

TEST_F(TaskEditorWindowTest, AStoredTaskIsScrolledIntoViewAndSelected) {
    std::vector<Task> tasks;
    for (int i = 1; i <= 25; ++i) {
        tasks.push_back(makeTask({exists("t" + std::to_string(i))}, {endAction("x")}));
    }
    writeConfig(tasks);
    start();
    const auto inView = [this](int row) {
        return list()->viewport()->rect().contains(
            list()->visualRect(list()->model()->index(row, 0)));
    };
    // 25 tasks fill 50 rows, more than the viewport shows, so row 49, the last row of task 25, is
    // out of view.
    ASSERT_FALSE(inView(49)) << "the list must be longer than it can show";

    withEditor([&] { clickAddTask(); },
               [&](TaskEditor& editor) {
                   processBox(editor, RowKind::Condition)->setEditText(QStringLiteral("new"));
                   editor.rows(RowKind::Action).at(0).choice->setCurrentIndex(1);
                   processBox(editor, RowKind::Action)->setEditText(QStringLiteral("y"));
                   QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("按钮确定")),
                                     Qt::LeftButton);
               });
    // Task 26 adds rows 50 and 51; both are scrolled into view, and the selected value is its id.
    ASSERT_EQ(list()->model()->rowCount(), 52);
    EXPECT_TRUE(inView(50));
    EXPECT_TRUE(inView(51));
    EXPECT_EQ(window->selectedItemValue(), 26);

    // Back to the first task, which is out of sight now.
    ASSERT_FALSE(inView(0));
    withEditor([&] { chooseEditOnRowOfTask(QStringLiteral("1")); },
               [&](TaskEditor& editor) {
                   QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("按钮确定")),
                                     Qt::LeftButton);
               });
    EXPECT_TRUE(inView(0));
    // Storing an edited task scrolls to it and selects it, just as storing a new one does.
    EXPECT_EQ(window->selectedItemValue(), 1);

    // Closed without storing, the list stays where it was.
    list()->scrollToBottom();
    withEditor([&] { chooseEditOnRowOfTask(QStringLiteral("1")); },
               [&](TaskEditor& editor) { editor.close(); });
    EXPECT_FALSE(inView(0));
}

}  // namespace
}  // namespace vardex::testing
