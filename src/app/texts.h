#pragma once

#include <array>
#include <string_view>

#include "app/static_text.h"
#include "vardex/build_config.h"

// Every text the user sees, once; the forms (app/forms.h) place the captions. The status texts of
// conditions and actions are the engine's (monitor/status_texts.h), the messages of start at
// logon the switch's (system/logon_task.h).
namespace vardex::text {

namespace detail {
inline constexpr std::array<std::string_view, 3> kTitleParts = {"Vardex v", kShortVersion,
                                                                " by Brisko"};
inline constexpr auto kTitle = joinTexts<kTitleParts>();
}  // namespace detail

inline constexpr std::string_view kMainWindowTitle = detail::kTitle.view();

// The program's message boxes.
inline constexpr std::string_view kMessageCaption = "信息：";
inline constexpr std::string_view kOk = "确定";
inline constexpr std::string_view kCancel = "取消";

inline constexpr std::string_view kTrayTip = "Vardex正在运行，双击可隐藏/显示主界面";

inline constexpr std::string_view kRemoveQuestion = "您确定要移除该项目吗？";
inline constexpr std::string_view kCloseQuestion =
    "您确定要退出本工具吗？\r\n\r\n如果要隐藏主界面，请点击最小化，本工具将会在后台持续监控";

// The task list's words.
inline constexpr std::string_view kEnabled = "启用";
inline constexpr std::string_view kDisabled = "不启用";
inline constexpr std::string_view kFirstConditionWord = "当";
inline constexpr std::string_view kActionConditionCell = "-";

// Indexed by the values of ConditionJoin, ProcessPresence and ActionKind: the task list's words
// and the items of the editor's selector boxes.
inline constexpr std::array<std::string_view, 2> kJoinWords = {"或", "且"};
inline constexpr std::array<std::string_view, 2> kPresenceWords = {"存在", "不存在"};
inline constexpr std::array<std::string_view, 3> kActionKindWords = {"启动", "结束", "低权限启动"};

// The task editor.
inline constexpr std::string_view kRemoveConditionCaption = "移除条件";
inline constexpr std::string_view kRemoveActionCaption = "移除动作";
inline constexpr std::string_view kTooManyConditions = "最多支持10个条件！";
inline constexpr std::string_view kTooManyActions = "最多支持10个动作！";
inline constexpr std::string_view kEmptyConditionProcess = "条件进程不能为空！";
inline constexpr std::string_view kEmptyTargetProcess = "目标进程不能为空！";
inline constexpr std::string_view kStartNeedsFullPath = "启动进程需要提供完整路径！";
inline constexpr std::string_view kPathNotFound =
    "注意：由于权限问题，路径获取失败！启动进程时需要完整路径，请手动补全！";

// The settings window.
inline constexpr std::string_view kIntervalNotPositive = "间隔必须大于0";
inline constexpr std::string_view kNotificationChoice = "执行动作时显示通知";
inline constexpr std::string_view kImmediateDetection = "进程变化时立即检测";
inline constexpr std::string_view kExitGraceLabel = "退出后等待";
inline constexpr std::string_view kSecondsUnit = "秒";
inline constexpr std::string_view kExitGraceOutOfRange = "退出后等待的秒数必须在0到3600之间";

// What the rules did: the window "活动记录" (and its button and menu item), the status report,
// the notifications and the task list's tooltip.
inline constexpr std::string_view kHistoryTitle = "活动记录";
inline constexpr std::string_view kTimeColumn = "时间";
// A task's conditions stopped holding. That they started is told by the conditions' own
// "√ 条件满足！".
inline constexpr std::string_view kConditionsStopped = "× 条件不再满足";
// Before a task's number where no column says what the number is.
inline constexpr std::string_view kTaskWord = "任务";
// Before a task's `lastRunText`: when its actions last all ran.
inline constexpr std::string_view kLastRunLabel = "上次执行：";

// The tray icon's menu; its other items are the captions of the main window's buttons.
inline constexpr std::string_view kToggleWindowItem = "显示/隐藏主界面";
inline constexpr std::string_view kEnableAllItem = "全部启用";
inline constexpr std::string_view kExitItem = "退出";

namespace detail {
inline constexpr std::string_view kParagraph = "\r\n\r\n";
inline constexpr std::string_view kLine = "\r\n";

// The help items that depend on the system: what needs which rights, what start at logon does,
// and what the program costs. Windows keeps the original words; the Linux ones say what this
// program does there (its memory measured with the main window shown).
template <TargetSystem System>
inline constexpr std::string_view kRightsItem =
    System == TargetSystem::Windows
        ? "5.自动启动与结束进程可能需要管理员身份（结束进程的时候，不是管理员权限可能干不掉它）；"
        : "5.结束其他用户（包括系统）的进程需要root权限（以普通用户运行时，只能结束自己的进程）；";
template <TargetSystem System>
inline constexpr std::string_view kLogonItem =
    System == TargetSystem::Windows
        ? "7.自动启动会添加计划任务并且以管理员权限启动（主要是我需要它以管理员权限自动启动来杀某些"
          "进程）；"
        : "7.开机自动启动会在当前用户的自动启动目录（~/.config/"
          "autostart）中添加vardex.desktop，登录"
          "桌面时以当前用户的权限启动（不需要也不会获得root权限）；";
template <TargetSystem System>
inline constexpr std::string_view kCostItem =
    System == TargetSystem::Windows
        ? "8.本程序占用内存8MB左右，就算1ms间隔CPU占用貌似一直是0，比较低碳环保（但还是建议不要太低"
          "，代码执行检测进程变动貌似就需要16ms左右。默认间隔5000ms）；"
        : "8.本程序显示主界面时占用内存约35MB（大部分是与其他Qt程序共用的程序库），检测一次进程变动"
          "约需1ms（进程越多越久），间隔越短CPU占用越高（所以建议不要太低，默认间隔5000ms）；";

// Paragraphs separated by an empty line; the version history after two empty lines, newest
// first, month and day without leading zeros, minutes and seconds with two digits.
template <TargetSystem System>
inline constexpr auto kHelpParts = std::to_array<std::string_view>({
    "这是自用的小工具，如果不能满足您的需求，敬请谅解。",
    kParagraph,
    "1.条件进程只针对进程名进行操作；不支持多进程、不支持进程参数处理等；",
    kParagraph,
    "2.条件没有优先级，根据添加顺序一个一个判断，因此组合不出来某些效果（这玩意巨麻烦，实在懒得搞"
    "太复杂了，因为感觉压根不会有多少人用这个小工具吧）；",
    kParagraph,
    "3.启动进程时，请使用进程的完整路径（权限问题，获取不到某些进程的完整路径，只能自己手动补充了"
    "）；",
    kParagraph,
    "4.任务检测周期可自由设置（注意：间隔太短会造成进程没有启动完可能又被杀死！也可能刚好遇到检测"
    "周期导致你的进程被杀死，重新打开即可）；",
    kParagraph,
    kRightsItem<System>,
    kParagraph,
    "6.启动：以自身的权限启动进程（自身有可能是管理员权限）；低权限启动：以非管理员权限启动进程。",
    kParagraph,
    kLogonItem<System>,
    kParagraph,
    kCostItem<System>,
    kParagraph,
    "9.本程序不需要联网，也没地方更新，要新版，请自行上网搜索；",
    kParagraph,
    kLine,
    "v",
    kShortVersion,
    " 2019-3-7 10:05:30 增加以非管理员权限启动进程",
    kLine,
    "v2.1 2019-1-26 21:42:17",
    kLine,
    "v2.0 2018-12-9 15:08:44",
    kLine,
    "v1.5 2018-10-21 19:33:02",
    kLine,
    "v1.4 2018-9-15 11:20:59",
    kLine,
    "v1.3 2018-8-4 22:16:08",
    kLine,
    "v1.2 2018-7-18 13:51:36",
    kLine,
    "v1.1 2018-6-30 17:04:25",
    kLine,
    "v1.0 2018-6-12 20:37:11",
    kParagraph,
    "By Brisko",
});
template <TargetSystem System>
inline constexpr auto kHelp = joinTexts<kHelpParts<System>>();
}  // namespace detail

// Behind the button "帮助": the help text of each system, and the one of this build's.
template <TargetSystem System>
inline constexpr std::string_view kHelpTextOf = detail::kHelp<System>.view();
inline constexpr std::string_view kHelpText = kHelpTextOf<kTargetSystem>;

}  // namespace vardex::text
