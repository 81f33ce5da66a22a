// The settings window, opened by its button as the user opens it.
#include "win32_fixture.h"

#include "app/texts.h"

namespace vardex::testing {
namespace {

class SettingsWindowTest : public Win32Test {
protected:
    static HWND settingsControl(HWND settings, const forms::Control& control) {
        return GetDlgItem(settings, win32::controlId(forms::kSettingsWindow, control.name));
    }

    // Opens "设置", types `typed` and presses "确定"; `after` runs while the window may still be
    // open, and closes it by its close box if it is.
    void applyTyped(std::string_view typed, const std::function<void(HWND)>& after = {}) {
        whileModal(
            forms::kSettingsWindow.title, [&] { click(control(forms::kSettingsButton)); },
            [&](HWND settings) {
                typeInto(settingsControl(settings, forms::kIntervalEdit), typed);
                click(settingsControl(settings, forms::kIntervalOkButton));
                if (after) {
                    after(settings);
                }
                if (IsWindowVisible(settings)) {
                    SendMessageW(settings, WM_CLOSE, 0, 0);
                }
            });
    }
};

TEST_F(SettingsWindowTest, OpensOwnedAndModalShowingTheCurrentIntervalAndEveryFormControl) {
    writeConfig({}, 3000);
    start();
    whileModal(
        forms::kSettingsWindow.title, [&] { click(control(forms::kSettingsButton)); },
        [&](HWND settings) {
            EXPECT_EQ(GetWindow(settings, GW_OWNER), mainWindow());
            EXPECT_FALSE(IsWindowEnabled(mainWindow()));
            for (const forms::Control& designed : forms::kSettingsWindow.controls) {
                HWND made = settingsControl(settings, designed);
                ASSERT_NE(made, nullptr) << designed.name;
                if (designed.name != forms::kIntervalEdit.name) {
                    EXPECT_EQ(textOf(made), designed.text);
                }
            }
            EXPECT_EQ(textOf(settingsControl(settings, forms::kIntervalEdit)), "3000");
            SendMessageW(settings, WM_CLOSE, 0, 0);
        });
    EXPECT_TRUE(IsWindowEnabled(mainWindow()));
}

TEST_F(SettingsWindowTest, AnIntervalAboveZeroSetsTheTimerAndTheFileAndCloses) {
    struct Case {
        const char* typed;
        std::int32_t interval;
    };
    const Case cases[] = {{"100", 100}, {"2500ms", 2500}, {" ４０００", 4000}, {"1e3", 1}};
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        bool closed = false;
        applyTyped(c.typed, [&](HWND settings) { closed = !IsWindowVisible(settings); });
        EXPECT_TRUE(closed);
        EXPECT_EQ(window->timerPeriod(), c.interval);
        std::int32_t saved = 0;
        savedTable(&saved);
        EXPECT_EQ(saved, c.interval);
        std::filesystem::remove(configPath);
    }
    EXPECT_TRUE(messages.infos.empty());
}

TEST_F(SettingsWindowTest, AnIntervalOfZeroOrLessIsRefusedAndChangesNothing) {
    writeConfig({}, 3000);
    start();
    for (const char* typed : {"0", "-5", "", "abc"}) {
        SCOPED_TRACE(typed);
        messages.infos.clear();
        bool stayedOpen = false;
        std::string shown;
        applyTyped(typed, [&](HWND settings) {
            stayedOpen = IsWindowVisible(settings) != FALSE;
            shown = textOf(settingsControl(settings, forms::kIntervalEdit));
        });
        EXPECT_EQ(messages.infos, std::vector<std::string>{"间隔必须大于0"});
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(shown, typed);
        EXPECT_EQ(window->timerPeriod(), 3000);
        EXPECT_EQ(app->interval(), 3000);
        EXPECT_FALSE(fileWritten());
    }
}

TEST_F(SettingsWindowTest, TheCloseBoxAndEscapeDiscardWhatWasTyped) {
    writeConfig({}, 3000);
    start();
    for (const UINT close : {static_cast<UINT>(WM_CLOSE), static_cast<UINT>(WM_COMMAND)}) {
        whileModal(
            forms::kSettingsWindow.title, [&] { click(control(forms::kSettingsButton)); },
            [&](HWND settings) {
                typeInto(settingsControl(settings, forms::kIntervalEdit), "100");
                click(settingsControl(settings, forms::kNotificationCheckBox));
                SendMessageW(settings, close, close == WM_COMMAND ? IDCANCEL : 0, 0);
            });
        EXPECT_EQ(window->timerPeriod(), 3000);
        EXPECT_EQ(app->interval(), 3000);
        EXPECT_FALSE(app->options().notifications);
        EXPECT_FALSE(fileWritten());
    }
}

TEST_F(SettingsWindowTest, TheProgramsOwnSettingsAreShownAndAppliedWithTheInterval) {
    // Each round flips both check boxes and types a wait: "确定" takes them with the interval and
    // the file keeps them; a wait out of range keeps the window and changes nothing.
    struct Case {
        const char* wait;
        bool accepted;
        ConfigOptions after;
    };
    const Case cases[] = {
        {"１２", true, ConfigOptions{true, {false, 12}}},
        {"3601", false, ConfigOptions{true, {false, 12}}},
        {"", true, ConfigOptions{false, {true, 0}}},
    };
    writeConfig({}, 3000);
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait);
        messages.infos.clear();
        const ConfigOptions before = app->options();
        bool stayedOpen = false;
        whileModal(
            forms::kSettingsWindow.title, [&] { click(control(forms::kSettingsButton)); },
            [&](HWND settings) {
                HWND notification = settingsControl(settings, forms::kNotificationCheckBox);
                HWND immediate = settingsControl(settings, forms::kImmediateDetectionBox);
                HWND wait = settingsControl(settings, forms::kExitGraceEdit);
                // The window opens with the settings in effect.
                EXPECT_EQ(IsDlgButtonChecked(settings, GetDlgCtrlID(notification)) == BST_CHECKED,
                          before.notifications);
                EXPECT_EQ(IsDlgButtonChecked(settings, GetDlgCtrlID(immediate)) == BST_CHECKED,
                          before.detection.immediate);
                EXPECT_EQ(textOf(wait), std::to_string(before.detection.exitGraceSeconds));
                click(notification);
                click(immediate);
                typeInto(wait, c.wait);
                click(settingsControl(settings, forms::kIntervalOkButton));
                stayedOpen = IsWindowVisible(settings) != FALSE;
                if (stayedOpen) {
                    SendMessageW(settings, WM_CLOSE, 0, 0);
                }
            });
        EXPECT_EQ(stayedOpen, !c.accepted);
        EXPECT_EQ(messages.infos.empty(), c.accepted);
        EXPECT_EQ(app->options(), c.after);
        if (c.accepted) {
            EXPECT_EQ(savedOptions(), c.after);
        }
    }
}

}  // namespace
}  // namespace vardex::testing
