// The Qt main window as a view: its controls from the form, and every event reaching the
// application's commands.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <thread>

#include "app/texts.h"
#include "monitor/status_texts.h"
#include "qt_fixture.h"
#include "ui_qt/form_widgets.h"
#include "ui_qt/task_list_model.h"
#include "ui_qt/tray_icon.h"

namespace vardex::testing {
namespace {

class MainWindowTest : public MainWindowFixture {
protected:
    // Three tasks: the first with two conditions and an action (three rows), the second disabled
    // with one condition and no action, the third with one condition and two actions.
    void writeThreeTasks() {
        Task first = makeTask({exists("a.exe")}, {endAction("x.exe")});
        first.conditions.push_back(
            Condition{ConditionJoin::And, "b.exe", ProcessPresence::NotExists, ""});
        writeConfig({first, makeTask({exists("c.exe")}, {}, false),
                     makeTask({exists("d.exe")}, {endAction("y.exe"), endAction("z.exe")})});
    }

    QTableView* list() const { return child<QTableView>("超级列表框1"); }
    QMenu* menu() const { return child<QMenu>("列表菜单"); }
    QSystemTrayIcon* tray() const { return window->findChild<QSystemTrayIcon*>(); }
    TrayIcon* trayIcon() const { return window->findChild<TrayIcon*>(); }
    QTimer* timer() const { return window->findChild<QTimer*>(QStringLiteral("时钟1")); }

    int rowCount() const { return list()->model()->rowCount(); }
    QStringList rowTexts(int row) const {
        QStringList texts;
        for (int column = 0; column < 6; ++column) {
            texts << list()->model()->index(row, column).data().toString();
        }
        return texts;
    }
    QStringList column(int column) const {
        QStringList texts;
        for (int row = 0; row < rowCount(); ++row) {
            texts << list()->model()->index(row, column).data().toString();
        }
        return texts;
    }

    // A right click as the window system delivers it, at a point of the list's viewport.
    void rightClick(QPoint viewportPos) const {
        const QPoint inWindow = list()->viewport()->mapTo(window.get(), viewportPos);
        QTest::mousePress(window->windowHandle(), Qt::RightButton, {}, inWindow);
        QTest::mouseRelease(window->windowHandle(), Qt::RightButton, {}, inWindow);
        settle();
    }
    QPoint rowPoint(int row) const {
        return list()->visualRect(list()->model()->index(row, 3)).center();
    }
    void choose(int item) const {
        ASSERT_TRUE(menu()->isVisible());
        QAction* action = menu()->actions().at(item);
        menu()->hide();
        action->trigger();
        settle();
    }
    void click(const char* button) const {
        child<QPushButton>(button)->click();
        settle();
    }
};

TEST_F(MainWindowTest, FormControlsTextsPlacesAndNames) {
    start();
    EXPECT_EQ(window->windowTitle(), "Vardex v2.2 by Brisko");
    EXPECT_EQ(window->size(), QSize(701, 355));
    EXPECT_FALSE(window->windowIcon().isNull());

    struct Control {
        const char* name;
        const char* className;
        const char* text;
        QRect geometry;
        const char* parent;
    };
    const Control controls[] = {
        {"超级列表框1", "QTableView", nullptr, {8, 56, 680, 264}, "主窗口"},
        {"按钮帮助", "QPushButton", "帮助", {504, 15, 62, 25}, "主窗口"},
        {"分组框1", "QGroupBox", "", {8, 0, 680, 48}, "主窗口"},
        {"按钮添加任务", "QPushButton", "添加任务", {8, 15, 62, 25}, "分组框1"},
        {"按钮全部停止", "QPushButton", "全部停止", {72, 15, 62, 25}, "分组框1"},
        {"按钮立即执行", "QPushButton", "立即执行", {136, 15, 62, 25}, "分组框1"},
        {"按钮设置", "QPushButton", "设置", {432, 16, 62, 24}, "分组框1"},
        {"自动启动选择框", "QCheckBox", "开机自动启动", {572, 21, 92, 16}, "分组框1"},
    };
    for (const Control& c : controls) {
        QWidget* widget = child(c.name);
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_TRUE(widget->inherits(c.className)) << c.name;
        EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromUtf8(c.parent)) << c.name;
        EXPECT_TRUE(widget->isVisible()) << c.name;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            EXPECT_EQ(button->text(), QString::fromUtf8(c.text)) << c.name;
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            EXPECT_EQ(group->title(), QString::fromUtf8(c.text)) << c.name;
        }
    }
    // The help button lies above the group box it shares its row with.
    EXPECT_EQ(window->childAt(QPoint(535, 27))->objectName(), "按钮帮助");

    ASSERT_NE(timer(), nullptr);
    EXPECT_EQ(timer()->parent()->objectName(), "分组框1");
    EXPECT_EQ(timer()->interval(), 5000);
    EXPECT_TRUE(timer()->isActive());
}

TEST_F(MainWindowTest, ListIsAReportViewWithSixFixedColumns) {
    start();
    QTableView* view = list();
    EXPECT_TRUE(view->showGrid());
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(view->isSortingEnabled());
    EXPECT_FALSE(view->horizontalHeader()->sectionsClickable());
    EXPECT_TRUE(view->horizontalHeader()->isVisible());
    EXPECT_FALSE(view->verticalHeader()->isVisible());

    const QStringList titles = {"ID", "启用", "判断/动作", "进程", "条件", "状态"};
    const int widths[] = {30, 50, 80, 200, 50, 240};
    ASSERT_EQ(view->model()->columnCount(), 6);
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(view->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
        EXPECT_EQ(view->horizontalHeader()->sectionSize(c), widths[c]) << c;
    }
}

TEST_F(MainWindowTest, RowsShowTheTextsAlignedAndCarryTheirTask) {
    Task task = makeTask({exists("a.exe")}, {Action{"c.exe", "/opt/tools", ActionKind::Start, ""}});
    task.conditions.push_back(
        Condition{ConditionJoin::And, "b.exe", ProcessPresence::NotExists, ""});
    writeConfig({task, makeTask({}, {Action{"c.exe", "C:\\Tools\\", ActionKind::End, ""}}, false)});
    start();

    ASSERT_EQ(rowCount(), 5);
    EXPECT_EQ(rowTexts(0), QStringList({"1", "启用", "当", "a.exe", "存在", ""}));
    EXPECT_EQ(rowTexts(1), QStringList({"", "", "且", "b.exe", "不存在", ""}));
    EXPECT_EQ(rowTexts(2), QStringList({"", "", "启动", "/opt/tools/c.exe", "-", ""}));
    EXPECT_EQ(rowTexts(3), QStringList({"2", "不启用", "", "", "", ""}));
    EXPECT_EQ(rowTexts(4), QStringList({"", "", "结束", "c.exe", "-", ""}));
    const int positions[] = {1, 1, 1, 2, 2};
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignHCenter,
                                        Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignLeft};
    QAbstractItemModel* model = list()->model();
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(model->index(row, 0).data(TaskListModel::kItemValueRole).toInt(), positions[row]);
    }
    for (int c = 0; c < 6; ++c) {
        const auto alignment =
            model->index(0, c).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        EXPECT_EQ(alignment & Qt::AlignHorizontal_Mask, alignments[c]) << c;
        EXPECT_FALSE(model->flags(model->index(0, c)) & Qt::ItemIsEditable);
    }
}

TEST_F(MainWindowTest, RightClickPopsUpTheMenuBesideThePointer) {
    writeThreeTasks();
    start();
    QStringList texts;
    for (QAction* action : menu()->actions()) {
        texts << action->text();
    }
    EXPECT_EQ(texts, QStringList({"启用\\禁用", "编辑", "移除"}));

    // On a condition row: the row is selected and the menu opens 3 pixels right of and below
    // the pointer.
    const QPoint point = rowPoint(1);
    rightClick(point);
    ASSERT_TRUE(menu()->isVisible());
    EXPECT_EQ(menu()->pos(), list()->viewport()->mapToGlobal(point) + QPoint(3, 3));
    EXPECT_EQ(window->selectedItemValue(), 1);
    menu()->hide();

    // Below the last row as well.
    list()->clearSelection();
    const QPoint empty(40, list()->viewport()->height() - 10);
    ASSERT_LT(list()->rowAt(empty.y()), 0);
    rightClick(empty);
    EXPECT_TRUE(menu()->isVisible());
    EXPECT_EQ(menu()->pos(), list()->viewport()->mapToGlobal(empty) + QPoint(3, 3));
    EXPECT_EQ(window->selectedItemValue(), 0);
    menu()->hide();
}

TEST_F(MainWindowTest, ToggleFromAnyRowOfATaskFlipsItSavesAndShowsIt) {
    writeThreeTasks();
    start();
    rightClick(rowPoint(1));  // the second condition of task 1
    choose(0);
    EXPECT_FALSE(app->table().at(1).enabled);
    EXPECT_FALSE(savedTable().at(1).enabled);
    EXPECT_EQ(rowTexts(0)[1], "不启用");

    rightClick(rowPoint(3));  // task 2's only row, after task 1's three rows
    choose(0);
    EXPECT_TRUE(app->table().at(2).enabled);
    EXPECT_EQ(rowTexts(3)[1], "启用");
}

TEST_F(MainWindowTest, MenuItemsWithoutASelectionDoNothing) {
    writeThreeTasks();
    start();
    const std::vector<Task> before = app->table().tasks();
    for (int item = 0; item < 3; ++item) {
        list()->clearSelection();
        rightClick(QPoint(40, list()->viewport()->height() - 10));
        choose(item);
    }
    EXPECT_EQ(app->table().tasks(), before);
    EXPECT_FALSE(fileWritten());
    EXPECT_TRUE(messages.questions.empty());
    EXPECT_EQ(app->editedTaskId(), 0);
}

TEST_F(MainWindowTest, RemoveAsksFirstAndTheListRenumbers) {
    writeThreeTasks();
    start();
    rightClick(rowPoint(0));
    messages.answers = {false};
    choose(2);
    EXPECT_EQ(messages.questions, std::vector<std::string>{std::string(text::kRemoveQuestion)});
    EXPECT_EQ(app->table().count(), 3);
    EXPECT_FALSE(fileWritten());

    rightClick(rowPoint(0));
    messages.answers = {true};
    choose(2);
    ASSERT_EQ(app->table().count(), 2);
    EXPECT_EQ(savedTable().count(), 2);
    QStringList ids = column(0);
    ids.removeAll(QString());
    EXPECT_EQ(ids, QStringList({"1", "2"}));
}

TEST_F(MainWindowTest, StopAllDisablesEveryTaskSavesAndShowsIt) {
    writeThreeTasks();  // tasks 1 and 3 enabled, task 2 disabled
    start();
    click("按钮全部停止");
    for (const Task& task : app->table().tasks()) {
        EXPECT_FALSE(task.enabled);
    }
    EXPECT_EQ(savedTable().count(), 3);
    QStringList enabledTexts = column(1);
    enabledTexts.removeAll(QString());
    EXPECT_EQ(enabledTexts, QStringList({"不启用", "不启用", "不启用"}));
    EXPECT_TRUE(messages.questions.empty());
}

TEST_F(MainWindowTest, RunNowEvaluatesAndShowsTheOutcome) {
    writeConfig({makeTask({exists("trigger")}, {endAction("victim")})});
    platform->add("trigger", 100);
    platform->add("victim", 101);
    start();
    // Nothing has been evaluated yet: the timer's first tick is seconds away.
    EXPECT_EQ(rowTexts(1)[5], "");

    click("按钮立即执行");
    EXPECT_EQ(platform->terminated, std::vector<std::int32_t>({101}));
    EXPECT_EQ(rowTexts(0)[5], qs(status::kConditionHolds));
    EXPECT_EQ(rowTexts(1)[5], qs(status::kEndSucceeded));
    // A monitoring cycle never writes the configuration file.
    EXPECT_FALSE(fileWritten());
}

TEST_F(MainWindowTest, TimerRunsTheCycleAtTheConfiguredPeriod) {
    writeConfig({makeTask({exists("trigger")}, {endAction("victim")})}, 3000);
    platform->add("trigger", 100);
    start();
    EXPECT_EQ(timer()->interval(), 3000);
    // Nothing has ticked yet; from now on ticks come quickly.
    ASSERT_EQ(platform->enumerations, 0);
    window->removeTrayIcon();
    window->setTimerPeriod(30);

    // The first tick evaluates (the first snapshot always differs), has the list refreshed by
    // the window and installs the tray icon again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return platform->enumerations > 0; }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowTexts(0)[5] != ""; }, 3000));
    EXPECT_EQ(rowTexts(1)[5], qs(status::kEndNotRunning));
    EXPECT_TRUE(trayIcon()->isInstalled());
}

TEST_F(MainWindowTest, AReportFromAnotherThreadRunsACycleOnTheWindowsThread) {
    writeConfig({makeTask({exists("trigger")}, {endAction("victim")})});
    platform->add("victim", 200);
    start(true);
    window->setTimerPeriod(60000);
    platform->add("trigger", 100);
    // The source reports from its own thread; the window carries the report over, and its
    // wake-up timer runs the cycle once the burst has settled on the engine's clock.
    std::thread([this] { events.state->report(); }).join();
    settle();
    EXPECT_TRUE(platform->terminated.empty());
    clock->now += CycleScheduler::kSettleMs;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !platform->terminated.empty(); }, 3000));
    EXPECT_EQ(platform->terminated, (std::vector<std::int32_t>{200}));
}

TEST_F(MainWindowTest, RefreshesAreCoalescedAndSkippedWhileHidden) {
    writeThreeTasks();
    start();
    QSignalSpy resets(list()->model(), &QAbstractItemModel::modelReset);
    Task first = app->table().at(1);
    first.enabled = false;
    app->table().storeTask(first, false);
    window->refreshTaskList();
    window->refreshTaskList();
    window->refreshTaskList();
    settle();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(rowTexts(0)[1], "不启用");

    // A refresh that would show the same texts leaves the list, and its selection, alone.
    list()->selectRow(2);
    window->refreshTaskList();
    settle();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(window->selectedItemValue(), 1);

    window->hide();
    app->table().append(makeTask({exists("e.exe")}, {}));
    window->refreshTaskList();
    settle();
    EXPECT_EQ(resets.count(), 1);

    // Showing again brings the list up to date.
    window->show();
    settle();
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(column(0).filter(QRegularExpression("^\\d+$")).size(), 4);
}

TEST_F(MainWindowTest, TrayIconCarriesThePictureAndTip) {
    start();
    ASSERT_NE(tray(), nullptr);
    EXPECT_TRUE(trayIcon()->isInstalled());
    EXPECT_EQ(tray()->toolTip(), "Vardex正在运行，双击可隐藏/显示主界面");
    const QList<QSize> sizes = tray()->icon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(48, 48)));
    // At most 62 bytes in the double-byte code page the tip was designed for.
    int bytes = 0;
    for (QChar c : tray()->toolTip()) {
        bytes += c.unicode() < 0x80 ? 1 : 2;
    }
    EXPECT_LE(bytes, 62);
}

TEST_F(MainWindowTest, TrayDoubleClickHidesAndShows) {
    writeThreeTasks();
    start();
    emit tray()->activated(QSystemTrayIcon::DoubleClick);
    settle();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->windowState() & Qt::WindowMinimized);

    // Hidden, the list is left alone; showing refreshes it.
    app->table().append(makeTask({exists("e.exe")}, {}));
    window->refreshTaskList();
    settle();
    EXPECT_EQ(rowCount(), 7);

    emit tray()->activated(QSystemTrayIcon::DoubleClick);
    settle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(rowCount(), 8);

    // Single clicks and context clicks do nothing on trays that report double clicks.
    for (auto reason :
         {QSystemTrayIcon::Trigger, QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick}) {
        emit tray()->activated(reason);
        settle();
        EXPECT_TRUE(window->isVisible()) << reason;
    }
}

TEST_F(MainWindowTest, SingleActivationTogglesOnTraysWithoutDoubleClicks) {
    singleActivationTray = true;
    start();
    emit tray()->activated(QSystemTrayIcon::Trigger);
    settle();
    EXPECT_FALSE(window->isVisible());
    emit tray()->activated(QSystemTrayIcon::Trigger);
    settle();
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, MinimizingHidesAndTheIconRestores) {
    start();
    window->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 2000));
    emit tray()->activated(QSystemTrayIcon::DoubleClick);
    settle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
}

TEST_F(MainWindowTest, WithoutATrayMinimizingKeepsTheWindowReachable) {
    trayAvailable = false;
    start();
    window->showMinimized();
    settle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMinimized());
}

TEST_F(MainWindowTest, StartWithAnArgumentStaysHiddenWithTheIcon) {
    writeThreeTasks();
    start(true);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(trayIcon()->isInstalled());
    EXPECT_TRUE(timer()->isActive());
    // A window that was never shown has made none of its controls yet.
    EXPECT_EQ(list(), nullptr);

    emit tray()->activated(QSystemTrayIcon::DoubleClick);
    settle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(rowCount(), 7);
}

TEST_F(MainWindowTest, AnotherStartBringsTheWindowBack) {
    start(true);
    app->showWindow();
    settle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
}

TEST_F(MainWindowTest, ClosingAsksAndCancelKeepsEverything) {
    start();
    QSignalSpy closed(window.get(), &MainWindow::closeConfirmed);
    messages.answers = {false};
    EXPECT_FALSE(window->close());
    EXPECT_EQ(messages.questions, std::vector<std::string>{std::string(text::kCloseQuestion)});
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(trayIcon()->isInstalled());
    EXPECT_EQ(closed.count(), 0);

    messages.answers = {true};
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(trayIcon()->isInstalled());
    EXPECT_EQ(closed.count(), 1);
    // Nothing is saved on the way out.
    EXPECT_FALSE(fileWritten());
}

TEST_F(MainWindowTest, HelpShowsTheHelpText) {
    start();
    click("按钮帮助");
    EXPECT_EQ(messages.infos, std::vector<std::string>{std::string(text::kHelpText)});
}

TEST_F(MainWindowTest, LogonBoxShowsTheRegistrationAndChangesIt) {
    logon->registered = true;
    start();
    auto* box = child<QCheckBox>("自动启动选择框");
    EXPECT_TRUE(box->isChecked());

    box->click();
    EXPECT_FALSE(logon->registered);
    EXPECT_FALSE(box->isChecked());

    box->click();
    EXPECT_TRUE(logon->registered);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(messages.infos.empty());
}

TEST_F(MainWindowTest, LogonBoxUncheckedWhenNotRegistered) {
    start();
    EXPECT_FALSE(child<QCheckBox>("自动启动选择框")->isChecked());
}

struct LogonFailure {
    const char* label;
    bool rights;
    bool fail;
    const char* message;
};

class LogonBoxFailureTest : public MainWindowTest,
                            public ::testing::WithParamInterface<LogonFailure> {};

TEST_P(LogonBoxFailureTest, BoxGoesBackWithTheReason) {
    logon->rights = GetParam().rights;
    logon->fail = GetParam().fail;
    start();
    auto* box = child<QCheckBox>("自动启动选择框");
    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(logon->registered);
    EXPECT_EQ(messages.infos, std::vector<std::string>{GetParam().message});
}

INSTANTIATE_TEST_SUITE_P(
    Logon, LogonBoxFailureTest,
    ::testing::Values(LogonFailure{"NoRights", false, false, "自动启动需要以管理员身份操作！"},
                      LogonFailure{"Failed", true, true, "自动启动操作失败，请手动修改！"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(MainWindowTest, SettingsButtonOpensTheOwnedSettingsWindow) {
    writeConfig({}, 3000);
    start();
    QString title;
    QString shown;
    QWidget* owner = nullptr;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr) {
            return;
        }
        title = dialog->windowTitle();
        owner = dialog->parentWidget();
        if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("编辑框检测间隔"))) {
            shown = edit->text();
            edit->setText("100");
        }
        dialog->close();  // the close box discards
    });
    click("按钮设置");
    EXPECT_EQ(title, "设置");
    EXPECT_EQ(owner, window.get());
    EXPECT_EQ(shown, "3000");
    EXPECT_EQ(app->interval(), 3000);
    EXPECT_EQ(timer()->interval(), 3000);
    EXPECT_FALSE(fileWritten());
}

TEST_F(MainWindowTest, SettingsApplySetsTheTimerPeriod) {
    start();
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr) {
            return;
        }
        dialog->findChild<QLineEdit*>(QStringLiteral("编辑框检测间隔"))->setText("2500ms");
        dialog->findChild<QPushButton*>(QStringLiteral("按钮确定间隔"))->click();
    });
    click("按钮设置");
    EXPECT_EQ(app->interval(), 2500);
    EXPECT_EQ(timer()->interval(), 2500);
    EXPECT_TRUE(timer()->isActive());
    EXPECT_TRUE(fileWritten());
}

}  // namespace
}  // namespace vardex::testing
