// The task editor, opened from the main window as the user opens it.
#include "win32_fixture.h"

#include "app/task_editor_layout.h"
#include "app/texts.h"
#include "ui_win32/task_editor_window.h"

namespace vardex::testing {
namespace {

// A row's parts, at their place in the row's form data.
constexpr std::size_t kJoin = 0, kConditionProcess = 1, kPresence = 2, kConditionButton = 4;
constexpr std::size_t kKind = 1, kActionProcess = 2, kActionButton = 4;

class TaskEditorTest : public Win32Test {
protected:
    static HWND rowControl(HWND editor, RowKind kind, std::int32_t row, std::size_t part) {
        return GetDlgItem(editor, win32::rowControlId(kind, row, part));
    }
    static HWND formControl(HWND editor, const forms::Control& control) {
        return GetDlgItem(editor, win32::controlId(forms::kTaskEditor, control.name));
    }
    static int rowCount(HWND editor, RowKind kind) {
        int rows = 0;
        while (rowControl(editor, kind, rows + 1, 0) != nullptr) {
            ++rows;
        }
        return rows;
    }
    static void select(HWND editor, HWND box, int item) {
        SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
        SendMessageW(editor, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(box));
    }
    static int windowHeight(HWND window) {
        RECT rect{};
        GetWindowRect(window, &rect);
        return rect.bottom - rect.top;
    }

    // "添加任务", or "编辑" of the task with row `row` selected, with `inside` run in the editor.
    void inEditor(const std::function<void(HWND)>& inside, int row = -1) {
        whileModal(
            forms::kTaskEditor.title,
            [&] {
                if (row < 0) {
                    click(control(forms::kAddTaskButton));
                } else {
                    selectRow(row);
                    chooseListMenuItem(forms::kEditTaskItem);
                }
            },
            [&](HWND editor) {
                inside(editor);
                if (IsWindowVisible(editor)) {
                    SendMessageW(editor, WM_CLOSE, 0, 0);
                }
            });
        settle();
    }
};

TEST_F(TaskEditorTest, ANewTaskShowsTheFormWithOneRowOfEach) {
    start();
    inEditor([&](HWND editor) {
        EXPECT_FALSE(IsWindowEnabled(mainWindow()));
        EXPECT_EQ(GetWindow(editor, GW_OWNER), nullptr);
        EXPECT_EQ(rowCount(editor, RowKind::Condition), 1);
        EXPECT_EQ(rowCount(editor, RowKind::Action), 1);
        // Row 1 shows "进程：" where its join box is hidden.
        EXPECT_FALSE(IsWindowVisible(rowControl(editor, RowKind::Condition, 1, kJoin)));
        EXPECT_TRUE(IsWindowVisible(formControl(editor, forms::kConditionHeadLabel)));
        EXPECT_EQ(textOf(rowControl(editor, RowKind::Condition, 1, kPresence)), "存在");
        EXPECT_EQ(textOf(rowControl(editor, RowKind::Action, 1, kKind)), "启动");
        EXPECT_EQ(textOf(rowControl(editor, RowKind::Condition, 1, kConditionButton)), "添加条件");
        EXPECT_EQ(textOf(rowControl(editor, RowKind::Action, 1, kActionButton)), "添加动作");
        const EditorLayout layout = layoutEditorRows(1, 1);
        EXPECT_EQ(placeOf(formControl(editor, forms::kEditorOkButton)).top, layout.okButtonTop);
        EXPECT_EQ(placeOf(formControl(editor, forms::kClosingLabel)).top, layout.closingLabelTop);
    });
    EXPECT_TRUE(IsWindowEnabled(mainWindow()));
}

TEST_F(TaskEditorTest, TenRowsAreTheLimitOfEachKind) {
    start();
    struct Case {
        RowKind kind;
        std::size_t button;
        std::string_view message;
        const char* removeCaption;
    };
    const Case cases[] = {
        {RowKind::Condition, kConditionButton, text::kTooManyConditions, "移除条件"},
        {RowKind::Action, kActionButton, text::kTooManyActions, "移除动作"},
    };
    for (const Case& c : cases) {
        messages.infos.clear();
        inEditor([&](HWND editor) {
            const int firstHeight = windowHeight(editor);
            for (int i = 0; i < 9; ++i) {
                click(rowControl(editor, c.kind, 1, c.button));
            }
            EXPECT_EQ(rowCount(editor, c.kind), 10);
            EXPECT_EQ(textOf(rowControl(editor, c.kind, 10, c.button)), c.removeCaption);
            EXPECT_EQ(windowHeight(editor), firstHeight + 9 * 24);
            EXPECT_TRUE(messages.infos.empty());

            click(rowControl(editor, c.kind, 1, c.button));
            EXPECT_EQ(messages.infos, std::vector<std::string>{std::string(c.message)});
            EXPECT_EQ(rowCount(editor, c.kind), 10);
            EXPECT_EQ(windowHeight(editor), firstHeight + 9 * 24);
        });
    }
}

TEST_F(TaskEditorTest, RemovingRowTwoOfFourMovesTheRestUp) {
    start();
    inEditor([&](HWND editor) {
        for (int i = 0; i < 3; ++i) {
            click(rowControl(editor, RowKind::Condition, 1, kConditionButton));
        }
        for (std::int32_t row = 1; row <= 4; ++row) {
            typeInto(rowControl(editor, RowKind::Condition, row, kConditionProcess),
                     "p" + std::to_string(row) + ".exe");
        }
        const int fourthTop =
            placeOf(rowControl(editor, RowKind::Condition, 4, kConditionProcess)).top;
        const int okTop = placeOf(formControl(editor, forms::kEditorOkButton)).top;
        const int height = windowHeight(editor);

        click(rowControl(editor, RowKind::Condition, 2, kConditionButton));
        settle();
        EXPECT_EQ(rowCount(editor, RowKind::Condition), 3);
        EXPECT_EQ(textOf(rowControl(editor, RowKind::Condition, 2, kConditionProcess)), "p3.exe");
        EXPECT_EQ(textOf(rowControl(editor, RowKind::Condition, 3, kConditionProcess)), "p4.exe");
        EXPECT_EQ(placeOf(rowControl(editor, RowKind::Condition, 3, kConditionProcess)).top,
                  fourthTop - 24);
        EXPECT_EQ(placeOf(formControl(editor, forms::kEditorOkButton)).top, okTop - 24);
        EXPECT_EQ(windowHeight(editor), height - 24);

        // A new row starts as the form designs it, not as row 1 was typed.
        click(rowControl(editor, RowKind::Condition, 1, kConditionButton));
        EXPECT_EQ(textOf(rowControl(editor, RowKind::Condition, 4, kConditionProcess)), "");
        EXPECT_EQ(textOf(rowControl(editor, RowKind::Condition, 4, kJoin)), "或");
    });
}

TEST_F(TaskEditorTest, TypedRowsAreStoredSavedAndShown) {
    writeConfig({makeTask({exists("a.exe")}, {}), makeTask({exists("b.exe")}, {}),
                 makeTask({exists("c.exe")}, {})});
    start();
    // Right after editing task 3, "添加任务" composes a new task.
    inEditor([](HWND) {}, 2);
    inEditor([&](HWND editor) {
        typeInto(rowControl(editor, RowKind::Condition, 1, kConditionProcess), "  game.exe　");
        click(rowControl(editor, RowKind::Condition, 1, kConditionButton));
        select(editor, rowControl(editor, RowKind::Condition, 2, kJoin), 1);
        select(editor, rowControl(editor, RowKind::Condition, 2, kPresence), 1);
        typeInto(rowControl(editor, RowKind::Condition, 2, kConditionProcess), "other.exe");
        typeInto(rowControl(editor, RowKind::Action, 1, kActionProcess),
                 "C:\\Windows\\notepad.exe");
        click(formControl(editor, forms::kEditorOkButton));
        EXPECT_FALSE(IsWindowVisible(editor));
    });
    EXPECT_TRUE(messages.infos.empty());
    const TaskTable saved = savedTable();
    ASSERT_EQ(saved.count(), 4);
    const Task& task = saved.at(4);
    ASSERT_EQ(task.conditions.size(), 2u);
    EXPECT_EQ(task.conditions[0].processName, "game.exe");
    EXPECT_EQ(task.conditions[1].join, ConditionJoin::And);
    EXPECT_EQ(task.conditions[1].presence, ProcessPresence::NotExists);
    ASSERT_EQ(task.actions.size(), 1u);
    EXPECT_EQ(task.actions[0].targetPath, "C:\\Windows\\");
    EXPECT_EQ(task.actions[0].targetName, "notepad.exe");
    // The list shows it, its task row selected.
    const auto rows = listRows(list());
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[3], (std::vector<std::string>{"4", "启用", "当", "game.exe", "存在", ""}));
    EXPECT_EQ(window->selectedItemValue(), 4);
}

TEST_F(TaskEditorTest, AFailingRowKeepsTheEditorOpenWithItsMessage) {
    struct Case {
        const char* condition;
        int kind;
        const char* action;
        std::string_view message;
        RowKind failing;
    };
    const Case cases[] = {
        {"  ", 0, "C:\\x.exe", "条件进程不能为空！", RowKind::Condition},
        {"a.exe", 0, "", "目标进程不能为空！", RowKind::Action},
        {"a.exe", 0, "notepad.exe", "启动进程需要提供完整路径！", RowKind::Action},
        {"a.exe", 2, "notepad.exe", "启动进程需要提供完整路径！", RowKind::Action},
    };
    writeConfig({});
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        messages.infos.clear();
        inEditor([&](HWND editor) {
            typeInto(rowControl(editor, RowKind::Condition, 1, kConditionProcess), c.condition);
            select(editor, rowControl(editor, RowKind::Action, 1, kKind), c.kind);
            typeInto(rowControl(editor, RowKind::Action, 1, kActionProcess), c.action);
            click(formControl(editor, forms::kEditorOkButton));
            EXPECT_TRUE(IsWindowVisible(editor));
            EXPECT_EQ(messages.infos, std::vector<std::string>{std::string(c.message)});
            // The box the message is about has the focus, the text as typed.
            HWND box =
                rowControl(editor, c.failing, 1,
                           c.failing == RowKind::Condition ? kConditionProcess : kActionProcess);
            EXPECT_EQ(GetParent(GetFocus()), box);
            EXPECT_EQ(textOf(rowControl(editor, RowKind::Condition, 1, kConditionProcess)),
                      c.condition);
        });
        EXPECT_EQ(app->table().count(), 0);
        EXPECT_FALSE(fileWritten());
    }
    // An End action may name its process alone.
    inEditor([&](HWND editor) {
        typeInto(rowControl(editor, RowKind::Condition, 1, kConditionProcess), "a.exe");
        select(editor, rowControl(editor, RowKind::Action, 1, kKind), 1);
        typeInto(rowControl(editor, RowKind::Action, 1, kActionProcess), "notepad.exe");
        click(formControl(editor, forms::kEditorOkButton));
    });
    ASSERT_EQ(savedTable().count(), 1);
    EXPECT_EQ(savedTable().at(1).actions[0].targetName, "notepad.exe");
}

TEST_F(TaskEditorTest, EditingShowsEveryConditionAndActionAndStoresItEnabled) {
    Task task = makeTask({exists("a.exe")},
                         {Action{"a.exe", "C:\\Tools", ActionKind::Start, ""},
                          Action{"b.exe", "C:\\Tools\\", ActionKind::End, ""}},
                         false);
    task.conditions.push_back(
        Condition{ConditionJoin::And, "b.exe", ProcessPresence::NotExists, ""});
    writeConfig({task});
    start();
    inEditor(
        [&](HWND editor) {
            EXPECT_EQ(rowCount(editor, RowKind::Condition), 2);
            EXPECT_EQ(rowCount(editor, RowKind::Action), 2);
            EXPECT_EQ(textOf(rowControl(editor, RowKind::Condition, 2, kJoin)), "且");
            EXPECT_EQ(textOf(rowControl(editor, RowKind::Condition, 2, kConditionProcess)),
                      "b.exe");
            EXPECT_EQ(textOf(rowControl(editor, RowKind::Condition, 2, kPresence)), "不存在");
            EXPECT_EQ(textOf(rowControl(editor, RowKind::Action, 1, kActionProcess)),
                      "C:\\Tools\\a.exe");
            EXPECT_EQ(textOf(rowControl(editor, RowKind::Action, 2, kKind)), "结束");
            EXPECT_EQ(textOf(rowControl(editor, RowKind::Action, 2, kActionProcess)), "b.exe");
            EXPECT_EQ(textOf(rowControl(editor, RowKind::Condition, 2, kConditionButton)),
                      "移除条件");
            click(formControl(editor, forms::kEditorOkButton));
        },
        0);
    const TaskTable saved = savedTable();
    ASSERT_EQ(saved.count(), 1);
    EXPECT_TRUE(saved.at(1).enabled);
    EXPECT_EQ(saved.at(1).actions[1].targetPath, "");
    EXPECT_EQ(listRows(list())[0][1], "启用");
}

TEST_F(TaskEditorTest, TheCloseBoxAndEscapeStoreNothing) {
    writeConfig({makeTask({exists("a.exe")}, {})});
    start();
    for (const bool escape : {false, true}) {
        inEditor(
            [&](HWND editor) {
                typeInto(rowControl(editor, RowKind::Condition, 1, kConditionProcess), "z.exe");
                typeInto(rowControl(editor, RowKind::Action, 1, kActionProcess), "C:\\z.exe");
                if (escape) {
                    SendMessageW(editor, WM_COMMAND, IDCANCEL, 0);
                } else {
                    SendMessageW(editor, WM_CLOSE, 0, 0);
                }
                EXPECT_FALSE(IsWindowVisible(editor));
            },
            0);
        EXPECT_EQ(app->table().at(1).conditions[0].processName, "a.exe");
        EXPECT_FALSE(fileWritten());
    }
}

TEST_F(TaskEditorTest, ProcessListsFillWhenTheyOpenAndAPickInAStartRowTakesThePath) {
    platform->add("a.exe", 200);
    platform->add("b.exe", 201);
    platform->add("a.exe", 202);
    platform->imagePaths[200] = "C:\\Tools\\a.exe";
    writeConfig({});
    start();
    const auto open = [](HWND editor, HWND box) {
        SendMessageW(editor, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), CBN_DROPDOWN),
                     reinterpret_cast<LPARAM>(box));
    };
    const auto items = [](HWND box) {
        std::vector<std::pair<std::string, LRESULT>> found;
        const LRESULT count = SendMessageW(box, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            wchar_t text[64] = {};
            SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            found.emplace_back(win32::utf8Of(text),
                               SendMessageW(box, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        }
        return found;
    };
    const auto pick = [](HWND editor, HWND box, int item) {
        select(editor, box, item);
        SendMessageW(editor, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), CBN_SELENDOK),
                     reinterpret_cast<LPARAM>(box));
        settle();
    };
    inEditor([&](HWND editor) {
        click(rowControl(editor, RowKind::Condition, 1, kConditionButton));
        HWND condition2 = rowControl(editor, RowKind::Condition, 2, kConditionProcess);
        HWND condition1 = rowControl(editor, RowKind::Condition, 1, kConditionProcess);
        typeInto(condition2, "typed.exe");
        open(editor, condition2);
        using Items = std::vector<std::pair<std::string, LRESULT>>;
        EXPECT_EQ(items(condition2), (Items{{"a.exe", 200}, {"b.exe", 201}, {"a.exe", 202}}));
        EXPECT_EQ(textOf(condition2), "typed.exe");
        EXPECT_TRUE(items(condition1).empty());

        // A condition keeps the picked name.
        pick(editor, condition2, 0);
        EXPECT_EQ(textOf(condition2), "a.exe");

        HWND action = rowControl(editor, RowKind::Action, 1, kActionProcess);
        open(editor, action);
        pick(editor, action, 0);
        EXPECT_EQ(textOf(action), "C:\\Tools\\a.exe");
        EXPECT_TRUE(messages.infos.empty());
        // Without a path the user is told, and the name stays.
        pick(editor, action, 1);
        EXPECT_EQ(textOf(action), "b.exe");
        EXPECT_EQ(messages.infos.size(), 1u);
        // An End row takes the name alone.
        select(editor, rowControl(editor, RowKind::Action, 1, kKind), 1);
        pick(editor, action, 0);
        EXPECT_EQ(textOf(action), "a.exe");

        typeInto(condition1, "c.exe");
        click(formControl(editor, forms::kEditorOkButton));
    });
    const TaskTable saved = savedTable();
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.at(1).conditions[1].processName, "a.exe");
    EXPECT_EQ(saved.at(1).actions[0].kind, ActionKind::End);
    EXPECT_EQ(saved.at(1).actions[0].targetName, "a.exe");
}

}  // namespace
}  // namespace vardex::testing
