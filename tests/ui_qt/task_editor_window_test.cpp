// The editor behind the main window's "添加任务" and "编辑", wired as the program wires it.
#include <QAction>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>

#include "editor_fixture.h"
#include "monitor/engine.h"
#include "ui_qt/main_window.h"
#include "ui_qt/task_editor_opener.h"

namespace vardex::testing {
namespace {

class TaskEditorWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        table.setSaveHook([this] { ++saves; });
        for (const char* name : {"one", "two", "three"}) {
            table.append(makeTask({{ConditionJoin::Or, name, ProcessPresence::Exists, ""}},
                                  {{std::string(name) + ".exe", "", ActionKind::End, ""}}));
        }
        window = std::make_unique<MainWindow>(
            MainWindowServices{table, interval, engine.cycle, messages, logon, [this] { ++saves; },
                               [] { return false; }, [] { return false; }});
        opener = std::make_unique<TaskEditorOpener>(
            TaskEditorServices{table, engine.lookup, engine.platform(), messages,
                               [this] { window->refreshTaskList(); }});
        window->setTaskEditorOpener([this](std::int32_t id) { opener->openTaskEditor(id); });
        engine.cycle.setHost(window.get());
        window->startUp(false, {});
        window->show();
        settle();
    }

    void TearDown() override {
        engine.cycle.setHost(nullptr);
        window.reset();
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    QTableView* list() const {
        return window->findChild<QTableView*>(QStringLiteral("超级列表框1"));
    }

    // The ids shown in the list's task rows.
    QStringList shownIds() const {
        QStringList ids;
        for (int row = 0; row < list()->model()->rowCount(); ++row) {
            const QString id = list()->model()->index(row, 0).data().toString();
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
        QTimer::singleShot(0, [&] {
            auto* shown = qobject_cast<TaskEditor*>(QApplication::activeModalWidget());
            ASSERT_NE(shown, nullptr);
            ran = true;
            inside(*shown);
            if (shown->isVisible()) {
                shown->close();
            }
        });
        trigger();
        settle();
        EXPECT_TRUE(ran);
    }

    void clickAddTask() {
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("按钮添加任务")),
                          Qt::LeftButton);
    }

    void chooseEditOnRowOfTask(const QString& id) {
        for (int row = 0; row < list()->model()->rowCount(); ++row) {
            if (list()->model()->index(row, 0).data().toString() == id) {
                list()->selectRow(row);
            }
        }
        QMenu* menu = window->findChild<QMenu*>(QStringLiteral("列表菜单"));
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("编辑")) {
                action->trigger();
            }
        }
    }

    TaskTable table;
    std::int32_t interval = 5000;
    MonitorEngine engine{table, std::make_unique<FakeProcessPlatform>()};
    FakeMessageBoxes messages;
    LogonTaskSwitch logon{std::make_unique<FakeLogonBackend>()};
    int saves = 0;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<TaskEditorOpener> opener;
};

TEST_F(TaskEditorWindowTest, AddTaskAfterEditingTaskThreeAppendsAndShowsIt) {
    ASSERT_EQ(shownIds(), (QStringList{"1", "2", "3"}));
    const Task third = table.at(3);

    withEditor(
        [&] { chooseEditOnRowOfTask(QStringLiteral("3")); },
        [&](TaskEditor& editor) {
            EXPECT_EQ(editor.editedTaskId(), 3);
            EXPECT_EQ(editor.rows().conditionProcessBoxes.at(0)->currentText(),
                      QStringLiteral("three"));
            editor.rows().conditionProcessBoxes.at(0)->setEditText(QStringLiteral("changed"));
            editor.close();
        });
    EXPECT_EQ(table.at(3), third);
    EXPECT_EQ(saves, 0);

    withEditor([&] { clickAddTask(); },
               [&](TaskEditor& editor) {
                   EXPECT_EQ(editor.editedTaskId(), 0);
                   EXPECT_EQ(editor.rows().conditionProcessBoxes.at(0)->currentText(), QString());
                   editor.rows().conditionProcessBoxes.at(0)->setEditText(QStringLiteral("four"));
                   editor.rows().actionKindBoxes.at(0)->setCurrentIndex(1);
                   editor.rows().actionProcessBoxes.at(0)->setEditText(QStringLiteral("four.exe"));
                   QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("按钮确定")),
                                     Qt::LeftButton);
               });
    ASSERT_EQ(table.count(), 4);
    EXPECT_EQ(table.at(3), third);
    EXPECT_EQ(table.at(4).conditions.at(0).processName, "four");
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(shownIds(), (QStringList{"1", "2", "3", "4"}));
}

TEST_F(TaskEditorWindowTest, EditingADisabledTaskStoresItEnabledAndTheListShowsIt) {
    Task second = table.at(2);
    second.enabled = false;
    table.replaceAt(2, second);
    window->refreshTaskList();
    settle();

    withEditor([&] { chooseEditOnRowOfTask(QStringLiteral("2")); },
               [&](TaskEditor& editor) {
                   QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("按钮确定")),
                                     Qt::LeftButton);
               });
    EXPECT_TRUE(table.at(2).enabled);
    EXPECT_EQ(saves, 1);
    bool shownEnabled = false;
    for (int row = 0; row < list()->model()->rowCount(); ++row) {
        if (list()->model()->index(row, 0).data().toString() == QStringLiteral("2")) {
            shownEnabled =
                list()->model()->index(row, 1).data().toString() == QStringLiteral("启用");
        }
    }
    EXPECT_TRUE(shownEnabled);
}

}  // namespace
}  // namespace vardex::testing
