// The main window: its form, the task list and the commands on tasks.
#include "win32_fixture.h"

#include "app/texts.h"

namespace vardex::testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class MainWindowTest : public Win32Test {};

TEST_F(MainWindowTest, FormControlsCarryTheirCaptionsPlacesAndIdentifiers) {
    start();
    EXPECT_EQ(textOf(mainWindow()), forms::kMainWindow.title);
    // At 96 DPI the form's pixels are the screen's; the group box's controls are placed from
    // its corner.
    ASSERT_EQ(win32::dpiOf(mainWindow()), 96u) << "the test display runs at 96 DPI";
    for (const forms::Control& designed : forms::kMainWindow.controls) {
        if (designed.kind == forms::ControlKind::Timer) {
            continue;
        }
        SCOPED_TRACE(std::string(designed.name));
        HWND made = control(designed);
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(IsWindowVisible(made));
        EXPECT_EQ(textOf(made), designed.text);
        const forms::Rect offset =
            designed.parent.empty() ? forms::Rect{} : forms::kButtonGroup.rect;
        const RECT place = placeOf(made);
        EXPECT_EQ(place.left, offset.left + designed.rect.left);
        EXPECT_EQ(place.top, offset.top + designed.rect.top);
        EXPECT_EQ(place.right - place.left, designed.rect.width);
        EXPECT_EQ(place.bottom - place.top, designed.rect.height);
    }
    // The client area holds the whole list.
    RECT client{};
    GetClientRect(mainWindow(), &client);
    EXPECT_GE(client.right, forms::kTaskList.rect.left + forms::kTaskList.rect.width);
    EXPECT_GE(client.bottom, forms::kTaskList.rect.top + forms::kTaskList.rect.height);
}

TEST_F(MainWindowTest, ListIsAFixedReportWithGridLinesAndFullRowSingleSelection) {
    start();
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(list(), GWL_STYLE));
    EXPECT_EQ(style & LVS_TYPEMASK, static_cast<DWORD>(LVS_REPORT));
    EXPECT_NE(style & LVS_SINGLESEL, 0u);
    EXPECT_NE(style & LVS_NOSORTHEADER, 0u);
    const DWORD extended = ListView_GetExtendedListViewStyle(list());
    EXPECT_NE(extended & LVS_EX_GRIDLINES, 0u);
    EXPECT_NE(extended & LVS_EX_FULLROWSELECT, 0u);
    HWND header = ListView_GetHeader(list());
    ASSERT_EQ(Header_GetItemCount(header), static_cast<int>(forms::kTaskListColumnCount));
    for (std::size_t i = 0; i < forms::kTaskListColumns.size(); ++i) {
        wchar_t title[64] = {};
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.pszText = title;
        column.cchTextMax = static_cast<int>(std::size(title));
        ASSERT_TRUE(ListView_GetColumn(list(), static_cast<int>(i), &column));
        EXPECT_EQ(win32::utf8Of(title), forms::kTaskListColumns[i].title);
        EXPECT_EQ(column.cx, forms::kTaskListColumns[i].width);
        if (i > 0) {
            EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK,
                      forms::kTaskListColumns[i].alignment == forms::Alignment::Center
                          ? LVCFMT_CENTER
                          : LVCFMT_LEFT);
        }
    }
}

TEST_F(MainWindowTest, RowsShowTasksOfEveryShape) {
    Task twoConditions =
        makeTask({exists("a.exe")}, {Action{"c.exe", "C:\\Tools", ActionKind::Start, ""}});
    twoConditions.conditions.push_back(
        Condition{ConditionJoin::And, "b.exe", ProcessPresence::NotExists, ""});
    Task withoutConditions =
        makeTask({}, {Action{"d.exe", "C:\\Tools\\", ActionKind::End, ""}}, false);
    Task orAndLowStart =
        makeTask({exists("e.exe"), exists("f.exe")},
                 {Action{"g.exe", "D:\\Apps\\", ActionKind::LowPrivilegeStart, ""}});
    writeConfig({twoConditions, withoutConditions, orAndLowStart});
    start();
    // Status texts live in memory only, as the monitoring cycle writes them.
    twoConditions = app->table().at(1);
    twoConditions.conditions[0].statusText = "s1";
    twoConditions.conditions[1].statusText = "s2";
    twoConditions.actions[0].statusText = "s3";
    app->table().storeTask(twoConditions, false);
    withoutConditions = app->table().at(2);
    withoutConditions.statusText = "task status";
    app->table().storeTask(withoutConditions, false);
    window->refreshTaskList();
    settle();
    const Rows expected = {
        {"1", "启用", "当", "a.exe", "存在", "s1"},
        {"", "", "且", "b.exe", "不存在", "s2"},
        {"", "", "启动", "C:\\Tools\\c.exe", "-", "s3"},
        {"2", "不启用", "", "", "", "task status"},
        {"", "", "结束", "d.exe", "-", ""},
        {"3", "启用", "当", "e.exe", "存在", ""},
        {"", "", "或", "f.exe", "存在", ""},
        {"", "", "低权限启动", "D:\\Apps\\g.exe", "-", ""},
    };
    EXPECT_EQ(listRows(list()), expected);
    // Every row carries its task.
    const std::vector<std::int32_t> tasks = {1, 1, 1, 2, 2, 3, 3, 3};
    for (int row = 0; row < static_cast<int>(tasks.size()); ++row) {
        selectRow(row);
        EXPECT_EQ(window->selectedItemValue(), tasks[static_cast<std::size_t>(row)]) << row;
    }
}

TEST_F(MainWindowTest, ToggleFromAConditionRowFlipsItsTaskSavesAndShowsIt) {
    writeConfig(
        {makeTask({exists("a.exe"), exists("b.exe")}, {}), makeTask({exists("c.exe")}, {})});
    start();
    selectRow(1);  // the second condition of task 1
    chooseListMenuItem(forms::kToggleTaskItem);
    EXPECT_FALSE(savedTable().at(1).enabled);
    EXPECT_TRUE(savedTable().at(2).enabled);
    EXPECT_EQ(listRows(list())[0][1], "不启用");

    selectRow(0);
    chooseListMenuItem(forms::kToggleTaskItem);
    EXPECT_TRUE(savedTable().at(1).enabled);
    EXPECT_EQ(listRows(list())[0][1], "启用");
}

TEST_F(MainWindowTest, MenuItemsWithoutASelectionDoNothing) {
    writeConfig({makeTask({exists("a.exe")}, {})});
    start();
    for (std::string_view item : forms::kListMenuItems) {
        chooseListMenuItem(item);
    }
    EXPECT_FALSE(fileWritten());
    EXPECT_TRUE(messages.questions.empty());
    EXPECT_EQ(app->table().count(), 1);
}

TEST_F(MainWindowTest, RemoveAsksAndOnlyOkRemovesRenumbersAndSaves) {
    writeConfig({makeTask({exists("a.exe")}, {}), makeTask({exists("b.exe")}, {}),
                 makeTask({exists("c.exe")}, {})});
    start();
    selectRow(1);
    messages.answers = {false};
    chooseListMenuItem(forms::kRemoveTaskItem);
    EXPECT_EQ(messages.questions, std::vector<std::string>{std::string(text::kRemoveQuestion)});
    EXPECT_FALSE(fileWritten());
    EXPECT_EQ(listRows(list()).size(), 3u);

    selectRow(1);
    messages.answers = {true};
    chooseListMenuItem(forms::kRemoveTaskItem);
    const Rows expected = {{"1", "启用", "当", "a.exe", "存在", ""},
                           {"2", "启用", "当", "c.exe", "存在", ""}};
    EXPECT_EQ(listRows(list()), expected);
    ASSERT_EQ(savedTable().count(), 2);
    EXPECT_EQ(savedTable().at(2).conditions[0].processName, "c.exe");
}

TEST_F(MainWindowTest, StopAllDisablesEveryTaskAndSavesAlsoWithoutTasks) {
    for (const bool withTasks : {true, false}) {
        SCOPED_TRACE(withTasks ? "with tasks" : "without tasks");
        window.reset();
        app.reset();
        ownPlatform = std::make_unique<FakeProcessPlatform>();
        ownClock = std::make_unique<SettableClock>();
        ownLogon = std::make_unique<FakeLogonBackend>();
        writeConfig(withTasks ? std::vector<Task>{makeTask({exists("a.exe")}, {}),
                                                  makeTask({exists("b.exe")}, {}, false)}
                              : std::vector<Task>{});
        start();
        click(control(forms::kStopAllButton));
        settle();
        ASSERT_TRUE(fileWritten());
        for (const auto& row : listRows(list())) {
            if (!row[0].empty()) {
                EXPECT_EQ(row[1], "不启用");
            }
        }
        const TaskTable saved = savedTable();
        for (std::int32_t i = 1; i <= saved.count(); ++i) {
            EXPECT_FALSE(saved.at(i).enabled);
        }
        EXPECT_EQ(saved.count(), withTasks ? 2 : 0);
    }
}

TEST_F(MainWindowTest, RunNowAndTheTimerRunTheRulesAndShowTheOutcomeWithoutSaving) {
    writeConfig({makeTask({exists("game.exe")}, {endAction("overlay.exe")})}, 3000);
    platform->add("overlay.exe", 100);
    start();
    EXPECT_EQ(window->timerPeriod(), 3000);

    platform->add("game.exe", 101);
    click(control(forms::kRunNowButton));
    settle();
    Rows rows = listRows(list());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][5], "√ 条件满足！");
    EXPECT_EQ(rows[1][5], "成功：启动结束成功！");
    EXPECT_FALSE(platform->has("overlay.exe"));
    EXPECT_FALSE(fileWritten());

    // The timer's tick runs the same cycle: the trigger gone, the condition fails.
    platform->remove(101);
    SendMessageW(mainWindow(), WM_TIMER, win32::kCycleTimerId, 0);
    settle();
    rows = listRows(list());
    EXPECT_NE(rows[0][5], "√ 条件满足！");
    EXPECT_FALSE(fileWritten());
}

TEST_F(MainWindowTest, HelpShowsTheHelpText) {
    start();
    click(control(forms::kHelpButton));
    EXPECT_EQ(messages.infos, std::vector<std::string>{std::string(text::kHelpText)});
}

TEST_F(MainWindowTest, LogonBoxShowsTheRegistrationAndAClickChangesIt) {
    logon->registered = true;
    start();
    HWND box = control(forms::kLogonCheckBox);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    click(box);
    EXPECT_FALSE(logon->registered);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);

    // Without the rights the box goes back and says why.
    logon->rights = false;
    click(box);
    EXPECT_FALSE(logon->registered);
    EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(messages.infos.size(), 1u);
}

TEST_F(MainWindowTest, KeysOnTheListEditAndRemoveTheSelectedTask) {
    writeConfig({makeTask({exists("a.exe")}, {}), makeTask({exists("b.exe")}, {})});
    start();
    selectRow(1);
    // Delete asks as the menu's "移除" does.
    messages.answers = {true};
    SendMessageW(list(), WM_KEYDOWN, VK_DELETE, 0);
    settle();
    EXPECT_EQ(messages.questions.size(), 1u);
    EXPECT_EQ(savedTable().count(), 1);

    // Enter, as the dialog keys deliver it, and a double click open the editor of the task.
    for (const auto& press : std::vector<std::function<void()>>{
             [&] { SetFocus(list()), SendMessageW(mainWindow(), WM_COMMAND, IDOK, 0); },
             [&] {
                 NMITEMACTIVATE activate{};
                 activate.hdr.hwndFrom = list();
                 activate.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(list()));
                 activate.hdr.code = NM_DBLCLK;
                 SendMessageW(mainWindow(), WM_NOTIFY, activate.hdr.idFrom,
                              reinterpret_cast<LPARAM>(&activate));
             }}) {
        selectRow(0);
        std::int32_t edited = -1;
        whileModal(forms::kTaskEditor.title, press, [&](HWND editor) {
            edited = app->editedTaskId();
            SendMessageW(editor, WM_CLOSE, 0, 0);
        });
        EXPECT_EQ(edited, 1);
    }
}

TEST_F(MainWindowTest, TheHistoryWindowShowsWhatTheRulesDidNewestFirst) {
    writeConfig({makeTask({exists("game.exe")}, {endAction("overlay.exe")})});
    platform->add("overlay.exe", 100);
    platform->add("game.exe", 101);
    start();
    click(control(forms::kRunNowButton));
    click(control(forms::kHistoryButton));
    settle();
    HWND history = openWindow(forms::kHistoryWindow.title);
    ASSERT_NE(history, nullptr);
    const Rows rows = listRows(
        GetDlgItem(history, win32::controlId(forms::kHistoryWindow, forms::kHistoryList.name)));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][2], "结束");
    EXPECT_EQ(rows[0][3], "overlay.exe");
    EXPECT_EQ(rows[0][4], "成功：启动结束成功！");
    EXPECT_EQ(rows[1][2], "当");
    // Its close box hides it; the button brings it back.
    SendMessageW(history, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(history));
    click(control(forms::kHistoryButton));
    EXPECT_TRUE(IsWindowVisible(history));
}

}  // namespace
}  // namespace vardex::testing
