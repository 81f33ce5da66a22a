#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocumentFragment>

#include "app/settings_model.h"
#include "qt_fixture.h"
#include "ui_qt/settings_window.h"

namespace vardex::testing {
namespace {

class SettingsWindowTest : public ::testing::Test {
protected:
    std::int32_t interval = 3000;
    std::int32_t timerPeriod = 3000;
    int saves = 0;
    ConfigOptions options;
    FakeUserMessages messages;
    int detectionChanges = 0;
    SettingsModel model{SettingsServices{
        interval,
        [this](std::int32_t period) { timerPeriod = period; },
        [this] { ++saves; },
        messages,
        options,
        [this] { ++detectionChanges; },
    }};

    std::unique_ptr<SettingsWindow> open() {
        auto window = std::make_unique<SettingsWindow>(nullptr, model);
        window->show();
        return window;
    }
    static QLineEdit* edit(SettingsWindow& window) {
        return window.findChild<QLineEdit*>(QStringLiteral("编辑框检测间隔"));
    }
    static QPushButton* okButton(SettingsWindow& window) {
        return window.findChild<QPushButton*>(QStringLiteral("按钮确定间隔"));
    }
    static QCheckBox* notificationBox(SettingsWindow& window) {
        return window.findChild<QCheckBox*>(QStringLiteral("通知选择框"));
    }
    static QCheckBox* immediateBox(SettingsWindow& window) {
        return window.findChild<QCheckBox*>(QStringLiteral("选择框立即检测"));
    }
    static QLineEdit* graceEdit(SettingsWindow& window) {
        return window.findChild<QLineEdit*>(QStringLiteral("编辑框退出等待"));
    }
};

TEST_F(SettingsWindowTest, FormShowsTheCurrentInterval) {
    auto window = open();
    EXPECT_EQ(window->windowTitle(), "设置");
    // Grown for the program's own settings below the labels.
    EXPECT_EQ(window->size(), QSize(307, 313));
    EXPECT_TRUE(window->isModal());
    struct Control {
        const char* name;
        const char* text;
        QRect geometry;
    };
    const Control labels[] = {
        {"标签1", "请输入进程检测间隔", {32, 23, 112, 16}},
        {"标签2", "毫秒", {248, 23, 32, 16}},
        {"标签3",
         "程序将每过指定的毫秒数（默认5000）之后检测一次全部进程，然后进行相应的动作。",
         {32, 64, 248, 32}},
        {"标签4",
         "注意：如果间隔太短，可能造成上次的启动进程动作未完成时，下次检测又到了，满足其他条件导致"
         "进程又被杀死！",
         {32, 104, 248, 40}},
        {"标签退出等待", "退出后等待", {32, 204, 112, 16}},
        {"标签秒", "秒", {248, 204, 32, 16}},
    };
    for (const Control& c : labels) {
        auto* label = window->findChild<QLabel*>(QString::fromUtf8(c.name));
        ASSERT_NE(label, nullptr) << c.name;
        EXPECT_EQ(QTextDocumentFragment::fromHtml(label->text()).toPlainText(),
                  QString::fromUtf8(c.text))
            << c.name;
        EXPECT_EQ(label->geometry(), c.geometry) << c.name;
    }
    ASSERT_NE(edit(*window), nullptr);
    EXPECT_EQ(edit(*window)->geometry(), QRect(152, 15, 88, 32));
    // The opened window shows the configured interval, not the designed 5000.
    EXPECT_EQ(edit(*window)->text(), "3000");
    ASSERT_NE(okButton(*window), nullptr);
    EXPECT_EQ(okButton(*window)->text(), "确定");
    EXPECT_EQ(okButton(*window)->geometry(), QRect(102, 240, 96, 24));
    ASSERT_NE(notificationBox(*window), nullptr);
    EXPECT_EQ(notificationBox(*window)->text(), "执行动作时显示通知");
    EXPECT_EQ(notificationBox(*window)->geometry(), QRect(32, 152, 248, 16));
    EXPECT_FALSE(notificationBox(*window)->isChecked());
    ASSERT_NE(immediateBox(*window), nullptr);
    EXPECT_EQ(immediateBox(*window)->text(), "进程变化时立即检测");
    EXPECT_EQ(immediateBox(*window)->geometry(), QRect(32, 176, 248, 16));
    EXPECT_TRUE(immediateBox(*window)->isChecked());
    ASSERT_NE(graceEdit(*window), nullptr);
    EXPECT_EQ(graceEdit(*window)->geometry(), QRect(152, 200, 88, 24));
    EXPECT_EQ(graceEdit(*window)->text(), "0");
}

TEST_F(SettingsWindowTest, TheNotificationBoxIsAppliedWithTheInterval) {
    options.notifications = true;
    // A window opens over a model made when it opens, from the settings of that moment.
    SettingsModel opened(SettingsServices{interval, [](std::int32_t) {}, [this] { ++saves; },
                                          messages, options, [this] { ++detectionChanges; }});
    auto window = std::make_unique<SettingsWindow>(nullptr, opened);
    window->show();
    EXPECT_TRUE(notificationBox(*window)->isChecked());
    notificationBox(*window)->click();
    EXPECT_TRUE(options.notifications);
    okButton(*window)->click();
    EXPECT_FALSE(options.notifications);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(detectionChanges, 0);
}

TEST_F(SettingsWindowTest, DetectionControlsShowAndSetTheSettings) {
    struct Case {
        DetectionSettings current;
        bool checked;
        const char* shown;
    };
    for (const Case& c : {Case{{true, 0}, true, "0"}, Case{{false, 45}, false, "45"}}) {
        options.detection = c.current;
        SettingsModel opened{SettingsServices{interval, [](std::int32_t) {}, [this] { ++saves; },
                                              messages, options, [this] { ++detectionChanges; }}};
        SettingsWindow window(nullptr, opened);
        window.show();
        EXPECT_EQ(immediateBox(window)->isChecked(), c.checked);
        EXPECT_EQ(graceEdit(window)->text(), c.shown);

        immediateBox(window)->click();
        graceEdit(window)->setText(QStringLiteral("１２"));
        okButton(window)->click();
        EXPECT_EQ(options.detection, (DetectionSettings{!c.checked, 12}));
        EXPECT_FALSE(window.isVisible());
    }
    EXPECT_EQ(detectionChanges, 2);
}

TEST_F(SettingsWindowTest, ARefusedWaitKeepsTheWindowAndChangesNothing) {
    auto window = open();
    graceEdit(*window)->setText(QStringLiteral("3601"));
    immediateBox(*window)->click();
    notificationBox(*window)->click();
    okButton(*window)->click();
    EXPECT_EQ(messages.infos, std::vector<std::string>{"退出后等待的秒数必须在0到3600之间"});
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(options, ConfigOptions{});
    EXPECT_EQ(detectionChanges, 0);
    EXPECT_EQ(saves, 0);
}

TEST_F(SettingsWindowTest, AnAcceptedIntervalClosesTheWindow) {
    auto window = open();
    edit(*window)->setText(QStringLiteral(" ４０００"));
    okButton(*window)->click();
    EXPECT_EQ(interval, 4000);
    EXPECT_EQ(timerPeriod, 4000);
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Accepted);
}

TEST_F(SettingsWindowTest, ARefusedIntervalKeepsTheWindowWithTheTextAsTyped) {
    auto window = open();
    edit(*window)->setText(QStringLiteral("-5"));
    okButton(*window)->click();
    EXPECT_EQ(messages.infos, std::vector<std::string>{"间隔必须大于0"});
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(edit(*window)->text(), QStringLiteral("-5"));
    EXPECT_EQ(interval, 3000);
    EXPECT_EQ(saves, 0);
}

TEST_F(SettingsWindowTest, CloseBoxAndEscapeDiscard) {
    for (bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape" : "close box");
        auto window = open();
        edit(*window)->setText("100");
        notificationBox(*window)->click();
        if (byEscape) {
            edit(*window)->setFocus();
            QTest::keyClick(edit(*window), Qt::Key_Escape);
        } else {
            window->close();
        }
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(window->result(), QDialog::Rejected);
        EXPECT_EQ(interval, 3000);
        EXPECT_FALSE(options.notifications);
        EXPECT_EQ(saves, 0);
    }
}

}  // namespace
}  // namespace vardex::testing
