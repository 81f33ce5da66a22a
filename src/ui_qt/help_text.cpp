#include "ui_qt/help_text.h"

#include <QStringList>

namespace vardex {

QString helpText() {
    const QString crlf = QStringLiteral("\r\n");
    const QStringList paragraphs = {
        QStringLiteral("这是自用的小工具，如果不能满足您的需求，敬请谅解。"),
        QStringLiteral("1.条件进程只针对进程名进行操作；不支持多进程、不支持进程参数处理等；"),
        QStringLiteral(
            "2.条件没有优先级，根据添加顺序一个一个判断，因此组合不出来某些效果（这玩意巨麻"
            "烦，实在懒得搞太复杂了，因为感觉压根不会有多少人用这个小工具吧）；"),
        QStringLiteral(
            "3.启动进程时，请使用进程的完整路径（权限问题，获取不到某些进程的完整路径，只能"
            "自己手动补充了）；"),
        QStringLiteral(
            "4.任务检测周期可自由设置（注意：间隔太短会造成进程没有启动完可能又被杀死！也可"
            "能刚好遇到检测周期导致你的进程被杀死，重新打开即可）；"),
        QStringLiteral(
            "5.自动启动与结束进程可能需要管理员身份（结束进程的时候，不是管理员权限可能干不"
            "掉它）；"),
        QStringLiteral(
            "6.启动：以自身的权限启动进程（自身有可能是管理员权限）；低权限启动：以非管理员"
            "权限启动进程。"),
        QStringLiteral(
            "7.自动启动会添加计划任务并且以管理员权限启动（主要是我需要它以管理员权限自动启"
            "动来杀某些进程）；"),
        QStringLiteral(
            "8.本程序占用内存8MB左右，就算1ms间隔CPU占用貌似一直是0，比较低碳环保（但还是建"
            "议不要太低，代码执行检测进程变动貌似就需要16ms左右。默认间隔5000ms）；"),
        QStringLiteral("9.本程序不需要联网，也没地方更新，要新版，请自行上网搜索；"),
    };
    // Newest first; month and day without leading zeros, minutes and seconds with two digits.
    const QStringList versions = {
        QStringLiteral("v2.2 2019-3-7 10:05:30 增加以非管理员权限启动进程"),
        QStringLiteral("v2.1 2019-1-26 21:42:17"),
        QStringLiteral("v2.0 2018-12-9 15:08:44"),
        QStringLiteral("v1.5 2018-10-21 19:33:02"),
        QStringLiteral("v1.4 2018-9-15 11:20:59"),
        QStringLiteral("v1.3 2018-8-4 22:16:08"),
        QStringLiteral("v1.2 2018-7-18 13:51:36"),
        QStringLiteral("v1.1 2018-6-30 17:04:25"),
        QStringLiteral("v1.0 2018-6-12 20:37:11"),
    };
    return paragraphs.join(crlf + crlf) + crlf + crlf + crlf + versions.join(crlf) + crlf + crlf +
           QStringLiteral("By Brisko");
}

}  // namespace vardex
