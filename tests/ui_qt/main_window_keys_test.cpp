// The main window from the keyboard, and the small faults found in use: the list's keys, the
// focus order, the close question's default, the cells' tooltips and the greyed rows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/task_editor_model.h"
#include "app/texts.h"
#include "qt_fixture.h"
#include "ui_qt/message_boxes.h"
#include "ui_qt/task_editor.h"
#include "ui_qt/task_list_model.h"

namespace vardex::testing {
namespace {

class MainWindowKeysTest : public MainWindowFixture {
protected:
    // Task 1 has three rows, task 2 (disabled) one, task 3 three.
    MainWindow& startWithThreeTasks() {
        Task first = makeTask({exists("a.exe")}, {endAction("x.exe")});
        first.conditions.push_back(
            Condition{ConditionJoin::And, "b.exe", ProcessPresence::NotExists, ""});
        writeConfig({first, makeTask({exists("c.exe")}, {}, false),
                     makeTask({exists("d.exe")}, {endAction("y.exe"), endAction("z.exe")})});
        MainWindow& shown = start();
        // Keys go to the focus widget of the active window.
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return shown;
    }

    QTableView* list() const { return child<QTableView>("超级列表框1"); }
    QMenu* menu() const { return child<QMenu>("列表菜单"); }
    QString focusName() const {
        QWidget* focused = QApplication::focusWidget();
        return focused != nullptr ? focused->objectName() : QStringLiteral("(none)");
    }
    void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
        settle();
    }

    // Runs `inside` on the modal window that `trigger` opens; false when none opened.
    bool whileModal(const std::function<void()>& trigger,
                    const std::function<void(QWidget&)>& inside) {
        bool opened = false;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) {
                return;
            }
            opened = true;
            inside(*modal);
            if (modal->isVisible()) {
                modal->close();
            }
        });
        trigger();
        settle();
        return opened;
    }
};

TEST_F(MainWindowKeysTest, TabGoesFromControlToControlAndThroughTheListAtOnce) {
    startWithThreeTasks();
    child<QPushButton>("按钮帮助")->setFocus();
    const QStringList forward = {"超级列表框1",    "按钮添加任务", "按钮全部停止",
                                 "按钮立即执行",   "按钮活动记录", "按钮设置",
                                 "自动启动选择框", "按钮帮助",     "超级列表框1"};
    for (const QString& expected : forward) {
        press(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(focusName(), expected);
        if (expected == forward.front()) {
            // Entered by Tab, the list shows where it is.
            EXPECT_EQ(window->selectedItemValue(), 1);
        }
    }
    press(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(focusName(), "按钮帮助");

    // Within the list the arrows move from row to row, across tasks.
    list()->setFocus();
    list()->selectRow(2);
    press(list(), Qt::Key_Down);
    EXPECT_EQ(window->selectedItemValue(), 2);
    press(list(), Qt::Key_Up);
    EXPECT_EQ(window->selectedItemValue(), 1);
}

TEST_F(MainWindowKeysTest, EnterAndDoubleClickEditTheTaskOfTheRow) {
    startWithThreeTasks();
    struct Case {
        const char* how;
        int row;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"Return", 4, [this] { press(list(), Qt::Key_Return); }},
        {"Enter", 0, [this] { press(list(), Qt::Key_Enter); }},
        {"double click", 6,
         [this] {
             // As the window system delivers it.
             const QPoint at = list()->viewport()->mapTo(
                 window.get(), list()->visualRect(list()->model()->index(6, 3)).center());
             QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, at);
         }},
    };
    for (const Case& c : cases) {
        list()->setFocus();
        list()->selectRow(c.row);
        std::int32_t edited = -1;
        EXPECT_TRUE(whileModal(c.act, [&](QWidget& modal) {
            auto* editor = qobject_cast<TaskEditor*>(&modal);
            ASSERT_NE(editor, nullptr) << c.how;
            edited = editor->model().editedTaskId();
        })) << c.how;
        EXPECT_EQ(edited, list()->model()->index(c.row, 0).data(TaskListModel::kItemValueRole))
            << c.how;
    }
    // Enter without a selected row does nothing.
    list()->clearSelection();
    EXPECT_FALSE(whileModal([this] { press(list(), Qt::Key_Return); }, [](QWidget&) {}));
}

TEST_F(MainWindowKeysTest, DeleteAsksAsTheMenusRemoveDoes) {
    startWithThreeTasks();
    list()->setFocus();
    list()->selectRow(3);  // task 2
    messages.answers = {false};
    press(list(), Qt::Key_Delete);
    EXPECT_EQ(messages.questions, std::vector<std::string>{std::string(text::kRemoveQuestion)});
    EXPECT_EQ(app->table().count(), 3);
    EXPECT_FALSE(fileWritten());

    list()->selectRow(3);
    messages.answers = {true};
    press(list(), Qt::Key_Delete);
    ASSERT_EQ(app->table().count(), 2);
    EXPECT_EQ(app->table().at(2).conditions.at(0).processName, "d.exe");
    EXPECT_EQ(savedTable().count(), 2);
}

TEST_F(MainWindowKeysTest, MenuKeyAndShiftF10OpenTheListsMenuAtTheSelectedRow) {
    startWithThreeTasks();
    const std::function<void()> opens[] = {
        [this] { press(list(), Qt::Key_Menu); },
        [this] { press(list(), Qt::Key_F10, Qt::ShiftModifier); },
    };
    for (const std::function<void()>& open : opens) {
        list()->setFocus();
        list()->selectRow(4);
        open();
        ASSERT_TRUE(menu()->isVisible());
        const QRect row = list()->visualRect(list()->model()->index(4, 0));
        EXPECT_EQ(menu()->pos(), list()->viewport()->mapToGlobal(row.bottomLeft()));
        // The menu acts on that row's task.
        QAction* toggle = menu()->actions().at(0);
        menu()->hide();
        toggle->trigger();
        settle();
    }
    // Toggled twice: as it was, and saved.
    EXPECT_TRUE(app->table().at(3).enabled);
    EXPECT_TRUE(fileWritten());

    // F10 alone is no menu key.
    press(list(), Qt::Key_F10);
    EXPECT_FALSE(menu()->isVisible());
}

TEST_F(MainWindowKeysTest, TheCloseQuestionDefaultsToCancelAndRemoveToOk) {
    struct Case {
        UserMessages::DefaultButton defaultButton;
        bool enterSays;
    };
    const Case cases[] = {
        {UserMessages::DefaultButton::Cancel, false},
        {UserMessages::DefaultButton::Ok, true},
    };
    for (const Case& c : cases) {
        QtMessageBoxes boxes;
        QString defaultText;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            defaultText = box->defaultButton()->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        EXPECT_EQ(boxes.confirm(text::kCloseQuestion, c.defaultButton), c.enterSays);
        EXPECT_EQ(defaultText, c.enterSays ? "确定" : "取消");
    }
}

TEST_F(MainWindowKeysTest, CellsShowTheirWholeTextAsTooltipAndDisabledTasksGreyed) {
    Task task = makeTask({exists("a.exe")},
                         {Action{"game.exe", "/home/user/.local/share/Steam/steamapps/common/Game",
                                 ActionKind::Start, ""}});
    writeConfig({task, makeTask({exists("c.exe")}, {}, false)});
    start();
    QAbstractItemModel* model = list()->model();
    EXPECT_EQ(model->index(1, 3).data(Qt::ToolTipRole).toString(),
              "/home/user/.local/share/Steam/steamapps/common/Game/game.exe");
    // Long paths are cut in the middle: the file name stays in sight.
    EXPECT_EQ(list()->textElideMode(), Qt::ElideMiddle);

    const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    for (int column = 0; column < 6; ++column) {
        EXPECT_FALSE(model->index(0, column).data(Qt::ForegroundRole).isValid()) << column;
        EXPECT_EQ(model->index(2, column).data(Qt::ForegroundRole).value<QBrush>().color(), grey)
            << column;
    }

    // The task row tells when the task's actions last all ran.
    platform->add("a.exe", 100);
    child<QPushButton>("按钮立即执行")->click();
    settle();
    EXPECT_EQ(model->index(0, 3).data(Qt::ToolTipRole).toString(),
              "a.exe\n上次执行：2026年12月11日18时5分3秒");
    EXPECT_EQ(model->index(1, 3).data(Qt::ToolTipRole).toString(),
              "/home/user/.local/share/Steam/steamapps/common/Game/game.exe");
}

}  // namespace
}  // namespace vardex::testing
