#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "app/texts.h"

// The program's windows as data: per control its own name, kind, caption, items and rectangle.
// Every interface builds its controls from these tables and finds them by these names, and the
// tests read the same tables.
namespace vardex::forms {

enum class ControlKind {
    Label,
    Button,
    CheckBox,
    GroupBox,
    ListView,      // a report list with column headers
    EditBox,       // one line of text
    DropDownList,  // a selector: fixed items, not editable, the first item selected
    ProcessBox,    // an editable drop-down whose list shows the running processes
    Timer,         // never shown; it has a rectangle only because the form designer gave it one
};

// Left, top, width, height in pixels, in the parent's client area.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

struct Control {
    std::string_view name;
    ControlKind kind = ControlKind::Label;
    // The caption; the designed text of an edit box.
    std::string_view text;
    std::span<const std::string_view> items;
    Rect rect;
    // The group box that holds the control; empty when the window itself does.
    std::string_view parent;
};

struct Form {
    std::string_view name;
    std::string_view title;
    // The designed place and outer size.
    Rect rect;
    // In the order the controls are made: a group box before what it holds.
    std::span<const Control> controls;
};

constexpr Control control(std::string_view name, ControlKind kind, std::string_view text, Rect rect,
                          std::string_view parent = {}) {
    return Control{name, kind, text, {}, rect, parent};
}
constexpr Control label(std::string_view name, std::string_view text, Rect rect) {
    return control(name, ControlKind::Label, text, rect);
}
constexpr Control button(std::string_view name, std::string_view text, Rect rect,
                         std::string_view parent = {}) {
    return control(name, ControlKind::Button, text, rect, parent);
}
constexpr Control dropDownList(std::string_view name, std::span<const std::string_view> items,
                               Rect rect) {
    return Control{name, ControlKind::DropDownList, {}, items, rect, {}};
}

// The main window.

inline constexpr Control kTaskList =
    control("超级列表框1", ControlKind::ListView, {}, {8, 56, 680, 264});
inline constexpr Control kButtonGroup =
    control("分组框1", ControlKind::GroupBox, {}, {8, 0, 680, 48});
inline constexpr Control kAddTaskButton =
    button("按钮添加任务", "添加任务", {8, 15, 62, 25}, kButtonGroup.name);
inline constexpr Control kStopAllButton =
    button("按钮全部停止", "全部停止", {72, 15, 62, 25}, kButtonGroup.name);
inline constexpr Control kRunNowButton =
    button("按钮立即执行", "立即执行", {136, 15, 62, 25}, kButtonGroup.name);
// In the free space of the row, one step of 64 pixels after "立即执行".
inline constexpr Control kHistoryButton =
    button("按钮活动记录", text::kHistoryTitle, {200, 15, 62, 25}, kButtonGroup.name);
inline constexpr Control kSettingsButton =
    button("按钮设置", "设置", {432, 16, 62, 24}, kButtonGroup.name);
inline constexpr Control kLogonCheckBox = control(
    "自动启动选择框", ControlKind::CheckBox, "开机自动启动", {572, 21, 92, 16}, kButtonGroup.name);
inline constexpr Control kTimer =
    control("时钟1", ControlKind::Timer, {}, {320, -16, 48, 40}, kButtonGroup.name);
// A child of the window, not of the group box, placed in the group box's row of buttons: it lies
// above the group box.
inline constexpr Control kHelpButton = button("按钮帮助", "帮助", {504, 15, 62, 25});

// In the order the keyboard visits them.
inline constexpr std::array kMainWindowControls = {
    kTaskList,      kButtonGroup,    kAddTaskButton, kStopAllButton, kRunNowButton,
    kHistoryButton, kSettingsButton, kLogonCheckBox, kTimer,         kHelpButton,
};
inline constexpr Form kMainWindow{
    "主窗口", text::kMainWindowTitle, {50, 50, 701, 355}, kMainWindowControls};

// "时钟1" runs with this period from the window's creation until the configuration sets another.
inline constexpr std::int32_t kDesignedTimerPeriodMs = 5000;

inline constexpr std::string_view kTrayIconName = "托盘图标";

enum class Alignment { Left, Center };

struct ListColumn {
    std::string_view title;
    std::int32_t width = 0;
    Alignment alignment = Alignment::Left;
};

inline constexpr std::size_t kTaskListColumnCount = 6;
inline constexpr std::array<ListColumn, kTaskListColumnCount> kTaskListColumns = {{
    {"ID", 30, Alignment::Left},
    {text::kEnabled, 50, Alignment::Center},
    {"判断/动作", 80, Alignment::Center},
    {"进程", 200, Alignment::Left},
    {"条件", 50, Alignment::Center},
    {"状态", 240, Alignment::Left},
}};

// The list's pop-up menu "列表菜单", in this order.
inline constexpr std::string_view kListMenuName = "列表菜单";
inline constexpr std::string_view kToggleTaskItem = "启用\\禁用";
inline constexpr std::string_view kEditTaskItem = "编辑";
inline constexpr std::string_view kRemoveTaskItem = "移除";
inline constexpr std::array kListMenuItems = {kToggleTaskItem, kEditTaskItem, kRemoveTaskItem};

// The tray icon's menu (a right click on the icon), in this order.
enum class TrayMenuItem { ToggleWindow, RunNow, StopAll, EnableAll, History, Exit };

struct TrayMenuEntry {
    TrayMenuItem item = TrayMenuItem::ToggleWindow;
    std::string_view text;
    // A line above the item: ending the program stands apart from the rest.
    bool separated = false;
};

inline constexpr std::string_view kTrayMenuName = "托盘菜单";
inline constexpr std::array<TrayMenuEntry, 6> kTrayMenu = {{
    {TrayMenuItem::ToggleWindow, text::kToggleWindowItem, false},
    {TrayMenuItem::RunNow, kRunNowButton.text, false},
    {TrayMenuItem::StopAll, kStopAllButton.text, false},
    {TrayMenuItem::EnableAll, text::kEnableAllItem, false},
    {TrayMenuItem::History, kHistoryButton.text, false},
    {TrayMenuItem::Exit, text::kExitItem, true},
}};

// The window "活动记录": one report list of what the rules did, newest first.
inline constexpr Control kHistoryList =
    control("活动记录列表", ControlKind::ListView, {}, {8, 8, 680, 312});
inline constexpr std::array kHistoryControls = {kHistoryList};
inline constexpr Form kHistoryWindow{
    "活动记录", text::kHistoryTitle, {80, 80, 696, 328}, kHistoryControls};

inline constexpr std::size_t kHistoryColumnCount = 5;
// The time column holds the longest time text ("2026年12月31日23时59分59秒"); the last column
// takes whatever width is left.
inline constexpr std::array<ListColumn, kHistoryColumnCount> kHistoryColumns = {{
    {text::kTimeColumn, 190, Alignment::Left},
    {kTaskListColumns[0].title, 30, Alignment::Left},
    {kTaskListColumns[2].title, 70, Alignment::Center},
    {kTaskListColumns[3].title, 230, Alignment::Left},
    {kTaskListColumns[5].title, 140, Alignment::Left},
}};

// The task editor: its fixed controls, and row 1 of each kind of row, which every further row of
// that kind copies.

inline constexpr Control kWhenLabel = label("标签当", "当", {8, 18, 40, 16});
// Shown in condition row 1 in place of its hidden join box; never copied.
inline constexpr Control kConditionHeadLabel = label("条件1标签头", "进程：", {8, 42, 32, 16});
inline constexpr Control kClosingLabel = label("标签最后一行", "的操作。", {8, 90, 48, 16});
inline constexpr Control kEditorOkButton = button("按钮确定", text::kOk, {259, 112, 152, 32});

inline constexpr std::array kTaskEditorControls = {kWhenLabel, kConditionHeadLabel, kClosingLabel,
                                                   kEditorOkButton};
inline constexpr Form kTaskEditor{"任务配置", "任务配置", {50, 50, 676, 184}, kTaskEditorControls};

// What a row control holds: the row's first selector (a condition's join, an action's kind), its
// process box, a condition's presence selector, a fixed caption, or the row's button.
enum class RowPart { Choice, Process, Presence, Caption, Button };

struct RowControl {
    Control control;
    RowPart part = RowPart::Caption;
};

inline constexpr Control kConditionJoinBox =
    dropDownList("条件1条件组合框", text::kJoinWords, {8, 40, 40, 20});
inline constexpr Control kConditionProcessBox =
    control("条件1进程组合框", ControlKind::ProcessBox, {}, {52, 40, 416, 20});
inline constexpr Control kConditionPresenceBox =
    dropDownList("条件1存在不存在组合框", text::kPresenceWords, {472, 40, 80, 20});
inline constexpr Control kConditionTailLabel = label("条件1标签尾", "时，", {560, 42, 32, 16});
inline constexpr Control kConditionButton = button("条件1按钮", "添加条件", {592, 38, 72, 24});

inline constexpr Control kActionHeadLabel = label("动作1标签头", "执行：", {8, 66, 32, 16});
inline constexpr Control kActionKindBox =
    dropDownList("动作1动作组合框", text::kActionKindWords, {52, 64, 92, 20});
inline constexpr Control kActionProcessBox =
    control("动作1进程组合框", ControlKind::ProcessBox, {}, {152, 64, 400, 20});
inline constexpr Control kActionTailLabel = label("动作1标签尾", "进程", {560, 66, 32, 16});
inline constexpr Control kActionButton = button("动作1按钮", "添加动作", {592, 62, 72, 24});

// A row's five controls in the editor's order, which is also the keyboard's.
inline constexpr std::array<RowControl, 5> kConditionRow = {{
    {kConditionJoinBox, RowPart::Choice},
    {kConditionProcessBox, RowPart::Process},
    {kConditionPresenceBox, RowPart::Presence},
    {kConditionTailLabel, RowPart::Caption},
    {kConditionButton, RowPart::Button},
}};
inline constexpr std::array<RowControl, 5> kActionRow = {{
    {kActionHeadLabel, RowPart::Caption},
    {kActionKindBox, RowPart::Choice},
    {kActionProcessBox, RowPart::Process},
    {kActionTailLabel, RowPart::Caption},
    {kActionButton, RowPart::Button},
}};

// The settings window.

inline constexpr Control kIntervalEdit =
    control("编辑框检测间隔", ControlKind::EditBox, "5000", {152, 15, 88, 32});
// The program's own settings stand below the labels, one line each; the button and the window
// move down by as much.
inline constexpr Control kNotificationCheckBox =
    control("通知选择框", ControlKind::CheckBox, text::kNotificationChoice, {32, 152, 248, 16});
inline constexpr Control kImmediateDetectionBox =
    control("选择框立即检测", ControlKind::CheckBox, text::kImmediateDetection, {32, 176, 248, 16});
inline constexpr Control kExitGraceEdit =
    control("编辑框退出等待", ControlKind::EditBox, "0", {152, 200, 88, 24});
inline constexpr Control kIntervalOkButton = button("按钮确定间隔", text::kOk, {102, 240, 96, 24});

inline constexpr std::array kSettingsControls = {
    label("标签1", "请输入进程检测间隔", {32, 23, 112, 16}),
    kIntervalEdit,
    label("标签2", "毫秒", {248, 23, 32, 16}),
    label("标签3", "程序将每过指定的毫秒数（默认5000）之后检测一次全部进程，然后进行相应的动作。",
          {32, 64, 248, 32}),
    label("标签4",
          "注意：如果间隔太短，可能造成上次的启动进程动作未完成时，下次检测又到了，满足其他条件导致"
          "进程又被杀死！",
          {32, 104, 248, 40}),
    kNotificationCheckBox,
    kImmediateDetectionBox,
    label("标签退出等待", text::kExitGraceLabel, {32, 204, 112, 16}),
    kExitGraceEdit,
    label("标签秒", text::kSecondsUnit, {248, 204, 32, 16}),
    kIntervalOkButton,
};
inline constexpr Form kSettingsWindow{"设置", "设置", {50, 50, 307, 313}, kSettingsControls};

}  // namespace vardex::forms
