// What the program with its native Windows window does beyond every build: a start with an
// argument shows no window, a plain start shows the main window, and a later plain start brings
// a hidden one back.
#include <windows.h>

#include <thread>

#include "app/forms.h"
#include "e2e_fixture.h"
#include "platform/text_win.h"

namespace vardex::testing {
namespace {

// The visible top-level windows of process `pid` with the main window's title.
int shownMainWindows(std::int32_t pid) {
    struct Search {
        DWORD pid;
        std::wstring title;
        int found = 0;
    } search{static_cast<DWORD>(pid), win::widen(forms::kMainWindow.title)};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(context);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t title[128] = {};
            GetWindowTextW(window, title, static_cast<int>(std::size(title)));
            if (owner == s.pid && IsWindowVisible(window) && s.title == title) {
                ++s.found;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST_F(EndToEnd, AHiddenStartShowsNoWindowUntilAPlainStartAsksForIt) {
    writeConfig(TaskTable{}, 5000);
    Child program;
    ASSERT_TRUE(program.spawn(exe, {"-autorun"}, environment(), dir / "vardex.log"));
    std::this_thread::sleep_for(1500ms);
    ASSERT_FALSE(program.ended()) << printed(dir / "vardex.log");
    EXPECT_EQ(shownMainWindows(program.pid()), 0);

    EXPECT_EQ(runToEnd({}, true, dir / "second.log"), 0) << printed(dir / "second.log");
    EXPECT_TRUE(waitFor([&] { return shownMainWindows(program.pid()) == 1; }, 5000ms, 50ms));
}

TEST_F(EndToEnd, APlainStartShowsTheMainWindow) {
    writeConfig(TaskTable{}, 5000);
    Child program;
    ASSERT_TRUE(program.spawn(exe, {}, environment(), dir / "vardex.log"));
    EXPECT_TRUE(waitFor([&] { return shownMainWindows(program.pid()) == 1; }, 10000ms, 50ms))
        << printed(dir / "vardex.log");
    EXPECT_FALSE(program.ended());
}

}  // namespace
}  // namespace vardex::testing
