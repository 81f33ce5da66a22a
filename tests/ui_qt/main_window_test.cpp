#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "monitor/engine.h"
#include "monitor/status_texts.h"
#include "support/fake_process_platform.h"
#include "ui_fakes.h"
#include "ui_qt/help_text.h"
#include "ui_qt/main_window.h"
#include "ui_qt/task_list_model.h"
#include "ui_qt/tray_icon.h"

namespace vardex {
namespace {

const QString kCloseQuestion = QStringLiteral(
    "您确定要退出本工具吗？\r\n\r\n如果要隐藏主界面，请点击最小化，本工具将会在后台持续监控");
const QString kRemoveQuestion = QStringLiteral("您确定要移除该项目吗？");

Task makeTask(bool enabled, std::vector<Condition> conditions, std::vector<Action> actions) {
    Task task;
    task.enabled = enabled;
    task.conditions = std::move(conditions);
    task.actions = std::move(actions);
    return task;
}

Condition exists(const char* name) {
    return Condition{ConditionJoin::Or, name, ProcessPresence::Exists, ""};
}

Action end(const char* name) {
    return Action{name, "", ActionKind::End, ""};
}

class MainWindowTest : public ::testing::Test {
protected:
    TaskTable table;
    std::int32_t interval = 5000;
    testing::FakeProcessPlatform* platform = nullptr;
    std::unique_ptr<MonitorEngine> engine;
    testing::FakeMessageBoxes messages;
    testing::FakeLogonBackend* logonBackend = nullptr;
    std::unique_ptr<LogonTaskSwitch> logon;
    int saves = 0;
    bool trayAvailable = true;
    bool singleActivationTray = false;
    std::vector<std::int32_t> editorCalls;
    std::unique_ptr<MainWindow> window;

    void SetUp() override {
        auto fake = std::make_unique<testing::FakeProcessPlatform>();
        platform = fake.get();
        engine = std::make_unique<MonitorEngine>(table, std::move(fake));
        table.setSaveHook([this] { ++saves; });
        auto backend = std::make_unique<testing::FakeLogonBackend>();
        logonBackend = backend.get();
        logon = std::make_unique<LogonTaskSwitch>(std::move(backend));
    }

    void TearDown() override {
        if (window) {
            engine->cycle.setHost(nullptr);
        }
    }

    // Three tasks: the first with two conditions and an action (three rows), the second with
    // one condition and no action, the third with one condition and two actions.
    void addThreeTasks() {
        Task first = makeTask(true, {exists("a.exe")}, {end("x.exe")});
        first.conditions.push_back(
            Condition{ConditionJoin::And, "b.exe", ProcessPresence::NotExists, ""});
        table.append(first);
        table.append(makeTask(false, {exists("c.exe")}, {}));
        table.append(makeTask(true, {exists("d.exe")}, {end("y.exe"), end("z.exe")}));
    }

    MainWindow& start(bool hidden = false, const ConfigLoader& loader = {}) {
        window = std::make_unique<MainWindow>(MainWindowServices{
            table, interval, engine->cycle, messages, *logon, [this] { ++saves; },
            [this] { return trayAvailable; }, [this] { return singleActivationTray; }});
        window->setTaskEditorOpener([this](std::int32_t id) { editorCalls.push_back(id); });
        engine->cycle.setHost(window.get());
        window->startUp(hidden, loader);
        if (!hidden) {
            window->show();
        }
        settle();
        return *window;
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    template <typename T = QWidget>
    T* child(const char* name) const {
        return window->findChild<T*>(QString::fromUtf8(name));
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

TEST_F(MainWindowTest, RowsFollowTheTaskTable) {
    Task task =
        makeTask(true, {exists("a.exe")}, {Action{"c.exe", "/opt/tools", ActionKind::Start, "s3"}});
    task.conditions[0].statusText = "s1";
    task.conditions.push_back(
        Condition{ConditionJoin::And, "b.exe", ProcessPresence::NotExists, "s2"});
    table.append(task);
    Task bare = makeTask(false, {}, {Action{"c.exe", "C:\\Tools\\", ActionKind::End, ""}});
    bare.statusText = "task status";
    table.append(bare);
    start();

    ASSERT_EQ(rowCount(), 5);
    EXPECT_EQ(rowTexts(0), QStringList({"1", "启用", "当", "a.exe", "存在", "s1"}));
    EXPECT_EQ(rowTexts(1), QStringList({"", "", "且", "b.exe", "不存在", "s2"}));
    EXPECT_EQ(rowTexts(2), QStringList({"", "", "启动", "/opt/tools/c.exe", "-", "s3"}));
    EXPECT_EQ(rowTexts(3), QStringList({"2", "不启用", "", "", "", "task status"}));
    EXPECT_EQ(rowTexts(4), QStringList({"", "", "结束", "c.exe", "-", ""}));
    const int positions[] = {1, 1, 1, 2, 2};
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(list()->model()->index(row, 0).data(TaskListModel::kItemValueRole).toInt(),
                  positions[row]);
    }
}

TEST_F(MainWindowTest, RightClickPopsUpTheMenuBesideThePointer) {
    addThreeTasks();
    start();
    const QStringList items = {"启用\\禁用", "编辑", "移除"};
    QStringList texts;
    for (QAction* action : menu()->actions()) {
        texts << action->text();
    }
    EXPECT_EQ(texts, items);

    // On a condition row: the row is selected and the menu opens 3 pixels right of and below
    // the pointer.
    const QPoint point = rowPoint(1);
    rightClick(point);
    ASSERT_TRUE(menu()->isVisible());
    EXPECT_EQ(menu()->pos(), list()->viewport()->mapToGlobal(point) + QPoint(3, 3));
    EXPECT_EQ(window->selectedTask(), 1);
    menu()->hide();

    // Below the last row as well.
    list()->clearSelection();
    const QPoint empty(40, list()->viewport()->height() - 10);
    ASSERT_LT(list()->rowAt(empty.y()), 0);
    rightClick(empty);
    EXPECT_TRUE(menu()->isVisible());
    EXPECT_EQ(menu()->pos(), list()->viewport()->mapToGlobal(empty) + QPoint(3, 3));
    menu()->hide();
}

TEST_F(MainWindowTest, ToggleFromAnyRowOfATaskFlipsItAndSaves) {
    addThreeTasks();
    start();
    rightClick(rowPoint(1));  // the second condition of task 1
    choose(0);
    EXPECT_FALSE(table.at(1).enabled);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(rowTexts(0)[1], "不启用");

    rightClick(rowPoint(3));  // task 2's only row, after task 1's three rows
    choose(0);
    EXPECT_TRUE(table.at(2).enabled);
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(rowTexts(3)[1], "启用");
}

TEST_F(MainWindowTest, MenuItemsWithoutASelectionDoNothing) {
    addThreeTasks();
    start();
    const std::vector<Task> before = table.tasks();
    for (int item = 0; item < 3; ++item) {
        list()->clearSelection();
        rightClick(QPoint(40, list()->viewport()->height() - 10));
        choose(item);
    }
    EXPECT_EQ(table.tasks(), before);
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(messages.questions.isEmpty());
    EXPECT_TRUE(editorCalls.empty());
}

TEST_F(MainWindowTest, RowOfATaskNoLongerInTheTableDoesNothing) {
    addThreeTasks();
    start();
    rightClick(rowPoint(rowCount() - 1));  // task 3
    // The table shrinks before the list has caught up.
    Task last = table.at(3);
    table.removeTask(last, false);
    choose(0);
    EXPECT_EQ(window->selectedTask(), 0);
    EXPECT_EQ(saves, 0);
}

TEST_F(MainWindowTest, EditAndAddOpenTheEditorWithTheirTask) {
    addThreeTasks();
    start();
    rightClick(rowPoint(rowCount() - 1));  // task 3's last action
    choose(1);
    child<QPushButton>("按钮添加任务")->click();
    EXPECT_EQ(editorCalls, std::vector<std::int32_t>({3, 0}));
}

TEST_F(MainWindowTest, EditAndAddWithoutAnEditorDoNothing) {
    addThreeTasks();
    start();
    window->setTaskEditorOpener({});
    rightClick(rowPoint(0));
    choose(1);
    child<QPushButton>("按钮添加任务")->click();
    EXPECT_TRUE(editorCalls.empty());
    EXPECT_EQ(saves, 0);
}

TEST_F(MainWindowTest, RemoveAsksFirstAndRenumbers) {
    addThreeTasks();
    start();
    rightClick(rowPoint(0));
    messages.answers = {false};
    choose(2);
    EXPECT_EQ(messages.questions, QStringList({kRemoveQuestion}));
    EXPECT_EQ(table.count(), 3);
    EXPECT_EQ(saves, 0);

    rightClick(rowPoint(0));
    messages.answers = {true};
    choose(2);
    ASSERT_EQ(table.count(), 2);
    EXPECT_EQ(table.at(1).conditions[0].processName, "c.exe");
    EXPECT_EQ(saves, 1);
    // The remaining tasks are numbered afresh.
    QStringList ids = column(0);
    ids.removeAll(QString());
    EXPECT_EQ(ids, QStringList({"1", "2"}));
}

TEST_F(MainWindowTest, StopAllDisablesEveryTaskAndSaves) {
    addThreeTasks();  // tasks 1 and 3 enabled, task 2 disabled
    start();
    child<QPushButton>("按钮全部停止")->click();
    settle();
    for (const Task& task : table.tasks()) {
        EXPECT_FALSE(task.enabled);
    }
    EXPECT_EQ(saves, 1);
    QStringList enabledTexts = column(1);
    enabledTexts.removeAll(QString());
    EXPECT_EQ(enabledTexts, QStringList({"不启用", "不启用", "不启用"}));
    EXPECT_TRUE(messages.questions.isEmpty());
}

TEST_F(MainWindowTest, StopAllSavesAlsoWithoutTasks) {
    start();
    child<QPushButton>("按钮全部停止")->click();
    EXPECT_EQ(saves, 1);
}

TEST_F(MainWindowTest, RunNowEvaluatesAndShowsTheOutcome) {
    table.append(makeTask(true, {exists("trigger")}, {end("victim")}));
    platform->add("trigger", 100);
    platform->add("victim", 101);
    start();
    // Nothing has been evaluated yet: the timer's first tick is seconds away.
    EXPECT_EQ(rowTexts(1)[5], "");

    child<QPushButton>("按钮立即执行")->click();
    settle();
    EXPECT_EQ(platform->terminated, std::vector<std::int32_t>({101}));
    EXPECT_EQ(rowTexts(0)[5],
              QString::fromUtf8(status::kConditionHolds.data(), status::kConditionHolds.size()));
    EXPECT_EQ(rowTexts(1)[5],
              QString::fromUtf8(status::kEndSucceeded.data(), status::kEndSucceeded.size()));
    // A monitoring cycle never writes the configuration file.
    EXPECT_EQ(saves, 0);
}

TEST_F(MainWindowTest, TimerRunsTheCycleAtTheConfiguredPeriod) {
    table.append(makeTask(true, {exists("trigger")}, {end("victim")}));
    platform->add("trigger", 100);
    int loads = 0;
    start(false, [&](const std::function<void(std::int32_t)>& onInterval) {
        ++loads;
        interval = 3000;
        onInterval(3000);
    });
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(timer()->interval(), 3000);
    // Nothing has ticked yet; from now on ticks come quickly.
    ASSERT_EQ(platform->enumerations, 0);
    window->removeTrayIcon();
    window->setTimerPeriod(30);

    // The first tick evaluates (the first snapshot always differs), has the list refreshed by
    // the window and installs the tray icon again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return platform->enumerations > 0; }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowTexts(0)[5] != ""; }, 3000));
    EXPECT_EQ(rowTexts(1)[5],
              QString::fromUtf8(status::kEndNotRunning.data(), status::kEndNotRunning.size()));
    EXPECT_TRUE(trayIcon()->isInstalled());
}

TEST_F(MainWindowTest, PeriodsOfZeroOrLessLeaveTheTimerAlone) {
    start();
    for (std::int32_t period : {0, -5}) {
        window->setTimerPeriod(period);
        EXPECT_EQ(timer()->interval(), 5000) << period;
    }
}

TEST_F(MainWindowTest, RefreshesAreCoalescedAndSkippedWhileHidden) {
    addThreeTasks();
    start();
    QSignalSpy resets(list()->model(), &QAbstractItemModel::modelReset);
    Task first = table.at(1);
    first.enabled = false;
    table.storeTask(first, false);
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
    EXPECT_EQ(window->selectedTask(), 1);

    window->hide();
    table.append(makeTask(true, {exists("e.exe")}, {}));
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
    addThreeTasks();
    start();
    emit tray()->activated(QSystemTrayIcon::DoubleClick);
    settle();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->windowState() & Qt::WindowMinimized);

    // Hidden, the list is left alone; showing refreshes it.
    table.append(makeTask(true, {exists("e.exe")}, {}));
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
    addThreeTasks();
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
    window->bringToFront();
    settle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
}

TEST_F(MainWindowTest, ClosingAsksAndCancelKeepsEverything) {
    start();
    QSignalSpy closed(window.get(), &MainWindow::closeConfirmed);
    messages.answers = {false};
    EXPECT_FALSE(window->close());
    EXPECT_EQ(messages.questions, QStringList({kCloseQuestion}));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(trayIcon()->isInstalled());
    EXPECT_EQ(closed.count(), 0);

    messages.answers = {true};
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(trayIcon()->isInstalled());
    EXPECT_EQ(closed.count(), 1);
    // Nothing is saved on the way out.
    EXPECT_EQ(saves, 0);
}

TEST_F(MainWindowTest, HelpShowsTheHelpText) {
    start();
    child<QPushButton>("按钮帮助")->click();
    EXPECT_EQ(messages.infos, QStringList({helpText()}));
}

TEST_F(MainWindowTest, LogonBoxShowsTheRegistrationAndChangesIt) {
    logonBackend->registered = true;
    start();
    auto* box = child<QCheckBox>("自动启动选择框");
    EXPECT_TRUE(box->isChecked());

    box->click();
    EXPECT_FALSE(logonBackend->registered);
    EXPECT_FALSE(box->isChecked());

    box->click();
    EXPECT_TRUE(logonBackend->registered);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(messages.infos.isEmpty());
}

TEST_F(MainWindowTest, LogonBoxGoesBackWithTheReasonWhenAChangeFails) {
    struct Case {
        bool rights;
        bool fail;
        const char* message;
    };
    const Case cases[] = {
        {false, false, "自动启动需要以管理员身份操作！"},
        {true, true, "自动启动操作失败，请手动修改！"},
    };
    for (const Case& c : cases) {
        logonBackend->registered = false;
        logonBackend->rights = c.rights;
        logonBackend->fail = c.fail;
        messages.infos.clear();
        start();
        auto* box = child<QCheckBox>("自动启动选择框");
        box->click();
        EXPECT_FALSE(box->isChecked()) << c.message;
        EXPECT_FALSE(logonBackend->registered) << c.message;
        EXPECT_EQ(messages.infos, QStringList({QString::fromUtf8(c.message)}));
    }
}

TEST_F(MainWindowTest, LogonBoxUncheckedWhenNotRegistered) {
    start();
    EXPECT_FALSE(child<QCheckBox>("自动启动选择框")->isChecked());
}

TEST_F(MainWindowTest, SettingsButtonOpensTheOwnedSettingsWindow) {
    interval = 3000;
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
    child<QPushButton>("按钮设置")->click();
    EXPECT_EQ(title, "设置");
    EXPECT_EQ(owner, window.get());
    EXPECT_EQ(shown, "3000");
    EXPECT_EQ(interval, 3000);
    EXPECT_EQ(timer()->interval(), 5000);
    EXPECT_EQ(saves, 0);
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
    child<QPushButton>("按钮设置")->click();
    EXPECT_EQ(interval, 2500);
    EXPECT_EQ(timer()->interval(), 2500);
    EXPECT_TRUE(timer()->isActive());
    EXPECT_EQ(saves, 1);
}

}  // namespace
}  // namespace vardex
