#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTextDocumentFragment>

#include "ui_fakes.h"
#include "ui_qt/settings_window.h"

namespace vardex {
namespace {

class SettingsWindowTest : public ::testing::Test {
protected:
    std::int32_t interval = 3000;
    std::int32_t timerPeriod = 3000;
    testing::FakeMessageBoxes messages;
    // What happened, in order, with the interval as each step saw it.
    QStringList steps;

    std::unique_ptr<SettingsWindow> open() {
        auto window = std::make_unique<SettingsWindow>(
            nullptr,
            SettingsServices{
                interval,
                [this](std::int32_t period) {
                    timerPeriod = period;
                    steps << QStringLiteral("timer %1 (interval %2)").arg(period).arg(interval);
                },
                [this] { steps << QStringLiteral("save (interval %1)").arg(interval); },
                messages,
            });
        window->show();
        return window;
    }
    static QLineEdit* edit(SettingsWindow& window) {
        return window.findChild<QLineEdit*>(QStringLiteral("编辑框检测间隔"));
    }
    static QPushButton* okButton(SettingsWindow& window) {
        return window.findChild<QPushButton*>(QStringLiteral("按钮确定间隔"));
    }
};

TEST_F(SettingsWindowTest, FormShowsTheCurrentInterval) {
    auto window = open();
    EXPECT_EQ(window->windowTitle(), "设置");
    EXPECT_EQ(window->size(), QSize(307, 233));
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
    EXPECT_EQ(okButton(*window)->geometry(), QRect(102, 160, 96, 24));
}

TEST_F(SettingsWindowTest, AcceptedIntervalsSetTimerThenIntervalThenSave) {
    struct Case {
        const char* typed;
        std::int32_t value;
    };
    const Case cases[] = {
        {"100", 100}, {"2500ms", 2500}, {"1e3", 1}, {" ４０００", 4000}, {"　+42", 42},
    };
    for (const Case& c : cases) {
        interval = 3000;
        timerPeriod = 3000;
        steps.clear();
        auto window = open();
        edit(*window)->setText(QString::fromUtf8(c.typed));
        okButton(*window)->click();

        EXPECT_EQ(interval, c.value) << c.typed;
        EXPECT_EQ(timerPeriod, c.value) << c.typed;
        // The timer takes the period first; the saved file already holds the new interval.
        EXPECT_EQ(steps, QStringList({QStringLiteral("timer %1 (interval 3000)").arg(c.value),
                                      QStringLiteral("save (interval %1)").arg(c.value)}))
            << c.typed;
        EXPECT_FALSE(window->isVisible()) << c.typed;
        EXPECT_EQ(window->result(), QDialog::Accepted) << c.typed;
        EXPECT_TRUE(messages.infos.isEmpty()) << c.typed;
    }
}

TEST_F(SettingsWindowTest, IntervalsOfZeroOrLessAreRefused) {
    for (const char* typed : {"0", "-5", "", "abc", "  ", "-0"}) {
        messages.infos.clear();
        steps.clear();
        auto window = open();
        edit(*window)->setText(QString::fromUtf8(typed));
        okButton(*window)->click();

        EXPECT_EQ(messages.infos, QStringList({"间隔必须大于0"})) << typed;
        EXPECT_TRUE(steps.isEmpty()) << typed;
        EXPECT_EQ(interval, 3000) << typed;
        EXPECT_EQ(timerPeriod, 3000) << typed;
        // The window stays open with the text as typed.
        EXPECT_TRUE(window->isVisible()) << typed;
        EXPECT_EQ(edit(*window)->text(), QString::fromUtf8(typed)) << typed;
    }
}

TEST_F(SettingsWindowTest, CloseBoxDiscards) {
    auto window = open();
    edit(*window)->setText("100");
    window->close();
    EXPECT_EQ(window->result(), QDialog::Rejected);
    EXPECT_EQ(interval, 3000);
    EXPECT_TRUE(steps.isEmpty());
}

}  // namespace
}  // namespace vardex
