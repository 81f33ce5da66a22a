// Showing, hiding and closing the main window, and its notification-area icon.
#include "win32_fixture.h"

#include "app/texts.h"
#include "ui_win32/tray_icon.h"

namespace vardex::testing {
namespace {

// Tests share the Win32Test fixture as is; each starts the program once with start(), which
// deletes the configuration file afterwards.
class VisibilityTest : public Win32Test {};

TEST_F(VisibilityTest, AHiddenStartShowsOnlyTheIconAndItsDoubleClickShowsAFilledList) {
    writeConfig({makeTask({exists("a.exe")}, {})});
    // The true argument starts the program hidden, so at first only the notification-area icon is
    // shown.
    start(true);
    EXPECT_FALSE(IsWindowVisible(mainWindow()));
    EXPECT_TRUE(iconInShell(mainWindow()));
    // A hidden window keeps its list empty.
    EXPECT_EQ(ListView_GetItemCount(list()), 0);

    // A double-click on the icon shows the window restored and fills the list with the one
    // configured task.
    trayEvent(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(IsWindowVisible(mainWindow()));
    EXPECT_FALSE(IsIconic(mainWindow()));
    EXPECT_EQ(ListView_GetItemCount(list()), 1);

    // A second double-click hides the window again and leaves the icon in place.
    trayEvent(WM_LBUTTONDBLCLK);
    EXPECT_FALSE(IsWindowVisible(mainWindow()));
    EXPECT_TRUE(iconInShell(mainWindow()));
}

TEST_F(VisibilityTest, MinimizingHidesAndTheIconBringsTheWindowBackNormal) {
    start();
    ASSERT_TRUE(IsWindowVisible(mainWindow()));
    ShowWindow(mainWindow(), SW_MINIMIZE);
    // The hide that follows a minimize arrives as a pending message, so settle() must pump it
    // before visibility is checked.
    settle();
    EXPECT_FALSE(IsWindowVisible(mainWindow()));
    trayEvent(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(IsWindowVisible(mainWindow()));
    EXPECT_FALSE(IsIconic(mainWindow()));
}

TEST_F(VisibilityTest, TheIconComesBackWhenTheShellStartsAgain) {
    start();
    ASSERT_TRUE(iconInShell(mainWindow()));
    // As a restarted shell finds it: gone, then TaskbarCreated.
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = mainWindow();
    data.uID = 1;
    Shell_NotifyIconW(NIM_DELETE, &data);
    ASSERT_FALSE(iconInShell(mainWindow()));
    // The registered TaskbarCreated message alone makes the window add its icon again.
    SendMessageW(mainWindow(), win32::TrayIcon::taskbarCreatedMessage(), 0, 0);
    EXPECT_TRUE(iconInShell(mainWindow()));
}

TEST_F(VisibilityTest, TheTrayMenuReachesTheApplication) {
    writeConfig({makeTask({exists("a.exe")}, {}), makeTask({exists("b.exe")}, {}, false)});
    start();
    // start() removed the file, so savedTable() reads only what each menu choice wrote.
    chooseTrayMenuItem(forms::TrayMenuItem::StopAll);
    EXPECT_FALSE(savedTable().at(1).enabled);
    chooseTrayMenuItem(forms::TrayMenuItem::EnableAll);
    EXPECT_TRUE(savedTable().at(1).enabled);
    EXPECT_TRUE(savedTable().at(2).enabled);
    // ToggleWindow flips visibility: the first choice hides the window and the second shows it.
    chooseTrayMenuItem(forms::TrayMenuItem::ToggleWindow);
    EXPECT_FALSE(IsWindowVisible(mainWindow()));
    chooseTrayMenuItem(forms::TrayMenuItem::ToggleWindow);
    EXPECT_TRUE(IsWindowVisible(mainWindow()));

    // Exit asks as the close box does.
    messages.answers = {false};
    chooseTrayMenuItem(forms::TrayMenuItem::Exit);
    EXPECT_FALSE(window->closed());
    messages.answers = {true};
    chooseTrayMenuItem(forms::TrayMenuItem::Exit);
    EXPECT_TRUE(window->closed());
}

TEST_F(VisibilityTest, ClosingAsksCancelKeepsEverythingAndOkEndsTheProgram) {
    start();
    HWND handle = mainWindow();
    // The scripted answer false cancels the close question.
    messages.answers = {false};
    SendMessageW(handle, WM_CLOSE, 0, 0);
    EXPECT_EQ(messages.questions, std::vector<std::string>{std::string(text::kCloseQuestion)});
    EXPECT_EQ(messages.defaultButtons,
              std::vector<UserMessages::DefaultButton>{UserMessages::DefaultButton::Cancel});
    // After the cancel, the window, its visibility and its icon all stay as they were.
    EXPECT_TRUE(IsWindow(handle));
    EXPECT_TRUE(IsWindowVisible(handle));
    EXPECT_TRUE(iconInShell(handle));

    messages.answers = {true};
    SendMessageW(handle, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_TRUE(window->closed());
    EXPECT_FALSE(iconInShell(handle));
    MSG quit{};
    // PM_REMOVE takes out the WM_QUIT that the confirmed close posted.
    EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // Nothing is saved on the way out.
    EXPECT_FALSE(fileWritten());
}

}  // namespace
}  // namespace vardex::testing
