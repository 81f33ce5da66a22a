#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include "ui_qt/help_text.h"

namespace vardex {
namespace {

TEST(HelpText, ParagraphsItemsVersionsAndSignature) {
    const QString text = helpText();
    // The version history stands after two empty lines; everything before is paragraphs
    // separated by one empty line.
    const QStringList parts = text.split(QStringLiteral("\r\n\r\n\r\n"));
    ASSERT_EQ(parts.size(), 2);
    const QStringList paragraphs = parts[0].split(QStringLiteral("\r\n\r\n"));
    ASSERT_EQ(paragraphs.size(), 10);
    EXPECT_EQ(paragraphs[0], "这是自用的小工具，如果不能满足您的需求，敬请谅解。");
    EXPECT_EQ(paragraphs[1],
              "1.条件进程只针对进程名进行操作；不支持多进程、不支持进程参数处理等；");
    EXPECT_EQ(paragraphs[2],
              "2.条件没有优先级，根据添加顺序一个一个判断，因此组合不出来某些效果（这玩意巨麻烦，"
              "实在懒得搞太复杂了，因为感觉压根不会有多少人用这个小工具吧）；");
    EXPECT_EQ(paragraphs[3],
              "3.启动进程时，请使用进程的完整路径（权限问题，获取不到某些进程的完整路径，只能自己"
              "手动补充了）；");
    EXPECT_EQ(paragraphs[4],
              "4.任务检测周期可自由设置（注意：间隔太短会造成进程没有启动完可能又被杀死！也可能刚"
              "好遇到检测周期导致你的进程被杀死，重新打开即可）；");
    EXPECT_EQ(paragraphs[5],
              "5.自动启动与结束进程可能需要管理员身份（结束进程的时候，不是管理员权限可能干不掉"
              "它）；");
    EXPECT_EQ(paragraphs[6],
              "6.启动：以自身的权限启动进程（自身有可能是管理员权限）；低权限启动：以非管理员权限"
              "启动进程。");
    EXPECT_EQ(paragraphs[7],
              "7.自动启动会添加计划任务并且以管理员权限启动（主要是我需要它以管理员权限自动启动来"
              "杀某些进程）；");
    EXPECT_EQ(paragraphs[8],
              "8.本程序占用内存8MB左右，就算1ms间隔CPU占用貌似一直是0，比较低碳环保（但还是建议不"
              "要太低，代码执行检测进程变动貌似就需要16ms左右。默认间隔5000ms）；");
    EXPECT_TRUE(paragraphs[9].startsWith("9.本程序不需要联网，也没地方更新，要新版，"));
    EXPECT_TRUE(paragraphs[9].endsWith("；"));
    EXPECT_FALSE(paragraphs[9].contains('\n'));

    const QStringList tail = parts[1].split(QStringLiteral("\r\n\r\n"));
    ASSERT_EQ(tail.size(), 2);
    EXPECT_EQ(tail[1], "By Brisko");
    const QStringList versions = tail[0].split(QStringLiteral("\r\n"));
    const QStringList expected = {"v2.2", "v2.1", "v2.0", "v1.5", "v1.4",
                                  "v1.3", "v1.2", "v1.1", "v1.0"};
    ASSERT_EQ(versions.size(), expected.size());
    const QRegularExpression line(
        QStringLiteral("^(v\\d\\.\\d) (\\d{4})-([1-9]\\d?)-([1-9]\\d?) \\d{1,2}:\\d{2}:\\d{2}$"));
    for (int i = 0; i < versions.size(); ++i) {
        QString version = versions[i];
        if (i == 0) {
            ASSERT_TRUE(version.endsWith(" 增加以非管理员权限启动进程"));
            version.chop(QStringLiteral(" 增加以非管理员权限启动进程").size());
        }
        const auto match = line.match(version);
        ASSERT_TRUE(match.hasMatch()) << version.toStdString();
        EXPECT_EQ(match.captured(1), expected[i]);
    }
}

}  // namespace
}  // namespace vardex
