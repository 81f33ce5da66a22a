// The views of what the rules did: the button and window "活动记录", and the tray icon's menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTest>

#include "app/texts.h"
#include "qt_fixture.h"
#include "ui_qt/form_widgets.h"
#include "ui_qt/history_window.h"
#include "ui_qt/tray_icon.h"

namespace vardex::testing {
namespace {

class ActivityViewsTest : public MainWindowFixture {
protected:
    // "trigger exists: end victim", with both running.
    void startWithRule(bool hidden = false) {
        writeConfig({makeTask({exists("trigger")}, {endAction("victim")}),
                     makeTask({exists("other")}, {}, false)});
        platform->add("init", 1);
        platform->add("trigger", 100);
        platform->add("victim", 101);
        start(hidden);
    }

    TrayIcon* trayIcon() const { return window->findChild<TrayIcon*>(); }
    QAction* trayItem(const char* text) const {
        for (QAction* action : trayIcon()->menu()->actions()) {
            if (action->text() == QString::fromUtf8(text)) {
                return action;
            }
        }
        ADD_FAILURE() << "no tray menu item " << text;
        return nullptr;
    }
    QStringList historyColumn(int column) const {
        QStringList texts;
        QAbstractItemModel* model = window->historyWindow()->list()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            texts << model->index(row, column).data().toString();
        }
        return texts;
    }
};

TEST_F(ActivityViewsTest, TheButtonSitsInTheRowAndOpensTheWindowNewestFirst) {
    startWithRule();
    auto* button = child<QPushButton>("按钮活动记录");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "活动记录");
    EXPECT_EQ(button->geometry(), QRect(200, 15, 62, 25));
    EXPECT_EQ(button->parentWidget(), child<QGroupBox>("分组框1"));
    // In line with "立即执行" and clear of "设置".
    EXPECT_EQ(button->y(), child<QPushButton>("按钮立即执行")->y());
    EXPECT_LT(button->geometry().right(), child<QPushButton>("按钮设置")->x());

    child<QPushButton>("按钮立即执行")->click();
    settle();
    ASSERT_EQ(window->historyWindow(), nullptr) << "made when first opened";
    button->click();
    settle();
    HistoryWindow* shown = window->historyWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(shown->isModal());
    EXPECT_EQ(shown->windowTitle(), "活动记录");
    QTableView* list = shown->list();
    EXPECT_EQ(list->objectName(), "活动记录列表");
    const QStringList titles = {"时间", "ID", "判断/动作", "进程", "状态"};
    for (int c = 0; c < titles.size(); ++c) {
        EXPECT_EQ(list->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
    }
    EXPECT_EQ(historyColumn(3), (QStringList{"victim", "trigger 存在"}));
    EXPECT_EQ(historyColumn(0).front(), "2026年12月11日18时5分3秒");
    EXPECT_EQ(list->model()->index(0, 4).data(Qt::ToolTipRole).toString(), "成功：启动结束成功！");

    // While it is open it follows: new entries come in at the top, and the selection stays on
    // its entry.
    list->selectRow(1);
    platform->remove(100);
    child<QPushButton>("按钮立即执行")->click();
    settle();
    EXPECT_EQ(historyColumn(4),
              (QStringList{"× 条件不再满足", "成功：启动结束成功！", "√ 条件满足！"}));
    EXPECT_EQ(list->selectionModel()->selectedRows().value(0).row(), 2);

    // Escape closes it; opened again it comes back with everything.
    QTest::keyClick(list, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(shown->isVisible());
    platform->add("trigger", 102);
    child<QPushButton>("按钮立即执行")->click();
    button->click();
    settle();
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(historyColumn(4).size(), 4);
}

TEST_F(ActivityViewsTest, TheWindowKeepsTheNewestThousand) {
    startWithRule();
    window->showHistoryWindow();
    settle();
    // Every look ends the victim again: one entry a look, after the conditions' first. The
    // window catches up now and then, past the history's capacity.
    for (int i = 0; i < 1200; ++i) {
        platform->add("victim", 1000 + i);
        clock->local.minute = i / 59;
        clock->local.second = i % 59 + 1;
        app->runNow();
        if (i % 100 == 99) {
            settle();
        }
    }
    settle();
    QAbstractItemModel* model = window->historyWindow()->list()->model();
    ASSERT_EQ(model->rowCount(), 1000);
    // Row by row what the history holds, newest first.
    for (int row = 0; row < 1000; ++row) {
        const HistoryRow expected =
            historyRow(app->history().newest(static_cast<std::size_t>(row)));
        for (int column = 0; column < 5; ++column) {
            ASSERT_EQ(model->index(row, column).data().toString(),
                      qs(expected.cells[static_cast<std::size_t>(column)]))
                << row << "," << column;
        }
    }
    EXPECT_EQ(model->index(0, 0).data().toString(), "2026年12月11日18时20分20秒");
    EXPECT_EQ(historyColumn(3).count("victim"), 1000);
}

TEST_F(ActivityViewsTest, TheTrayMenuHasItsItemsInOrder) {
    start();
    QSystemTrayIcon* icon = window->findChild<QSystemTrayIcon*>();
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(icon->contextMenu(), trayIcon()->menu());
    EXPECT_EQ(icon->contextMenu()->objectName(), "托盘菜单");
    QStringList texts;
    for (QAction* action : icon->contextMenu()->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(texts, (QStringList{"显示/隐藏主界面", "立即执行", "全部停止", "全部启用", "活动记录",
                                  "-", "退出"}));
}

TEST_F(ActivityViewsTest, TheTrayMenuItemsReachTheApplication) {
    startWithRule(true);
    trayItem("显示/隐藏主界面")->trigger();
    settle();
    EXPECT_TRUE(window->isVisible());
    trayItem("显示/隐藏主界面")->trigger();
    settle();
    EXPECT_FALSE(window->isVisible());

    trayItem("立即执行")->trigger();
    EXPECT_EQ(platform->terminated, std::vector<std::int32_t>{101});

    trayItem("全部启用")->trigger();
    EXPECT_TRUE(app->table().at(2).enabled);
    EXPECT_TRUE(savedTable().at(2).enabled);
    trayItem("全部停止")->trigger();
    EXPECT_FALSE(app->table().at(1).enabled);
    EXPECT_FALSE(savedTable().at(1).enabled);

    trayItem("活动记录")->trigger();
    settle();
    ASSERT_NE(window->historyWindow(), nullptr);
    EXPECT_TRUE(window->historyWindow()->isVisible());
    // The main window stays hidden behind it.
    EXPECT_FALSE(window->isVisible());

    QSignalSpy ended(window.get(), &MainWindow::closeConfirmed);
    messages.answers = {false, true};
    trayItem("退出")->trigger();
    EXPECT_EQ(ended.count(), 0);
    EXPECT_TRUE(trayIcon()->isInstalled());
    trayItem("退出")->trigger();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(trayIcon()->isInstalled());
    EXPECT_EQ(messages.questions, std::vector<std::string>(2, std::string(text::kCloseQuestion)));
}

}  // namespace
}  // namespace vardex::testing
