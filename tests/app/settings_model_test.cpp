/*
 * Tests how the settings box reads, checks and applies the check interval, the notification choice
 * and the exit-detection settings. Each test builds a SettingsModel over fixture state: the
 * interval, a timer callback, a save callback, fake user messages, the options and a detection
 * callback. Each callback appends a line to steps, so the tests can check what happened and in
 * what order. The timer and save lines also record the interval as that callback saw it. A refused
 * entry must leave steps empty and show exactly one info message, while an accepted one runs
 * timer, then detection if changed, then save.
 */
#include "app/settings_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/texts.h"
#include "support/fake_user_messages.h"

namespace vardex::testing {
namespace {

class SettingsModelTest : public ::testing::Test {
protected:
    // Both start at 3000 so that a refused entry can be detected as leaving them untouched.
    std::int32_t interval = 3000;
    std::int32_t timerPeriod = 3000;
    ConfigOptions options;
    FakeUserMessages messages;
    // What happened, in order, with the interval as each step saw it.
    std::vector<std::string> steps;

    // Builds a fresh model on each call, so each case starts from whatever the fixture fields hold
    // at that moment.
    SettingsModel settings() {
        return SettingsModel(SettingsServices{
            interval,
            [this](std::int32_t period) {
                // Records the period the model hands the timer; the tests compare it to the
                // accepted value.
                timerPeriod = period;
                steps.push_back("timer " + std::to_string(period) + " (interval " +
                                std::to_string(interval) + ")");
            },
            [this] {
                // Reading options.notifications here shows whether the choice was already
                // committed when the file was saved.
                steps.push_back("save (interval " + std::to_string(interval) +
                                (options.notifications ? ", notifications)" : ")"));
            },
            messages,
            options,
            [this] {
                // Logs the immediate flag and the wait seconds the model put into effect.
                const DetectionSettings& detection = options.detection;
                steps.push_back("detection " + std::string(detection.immediate ? "on" : "off") +
                                " " + std::to_string(detection.exitGraceSeconds));
            },
        });
    }
};

TEST_F(SettingsModelTest, OpensWithTheCurrentInterval) {
    // The configured interval, not the designed 5000.
    EXPECT_EQ(settings().intervalText(), "3000");
}

TEST_F(SettingsModelTest, AcceptedIntervalsSetTimerThenIntervalThenSave) {
    struct Case {
        const char* typed;
        std::int32_t value;
    };
    // Only leading digits count, after leading blanks and a plus sign: "2500ms" gives 2500 and
    // "1e3" stops at "e", giving 1. Full-width blanks and digits read like ASCII ones.
    const Case cases[] = {
        {"100", 100}, {"2500ms", 2500}, {"1e3", 1}, {" ４０００", 4000}, {"　+42", 42},
    };
    for (const Case& c : cases) {
        // Reset for each case because an accepted apply writes the new value into interval.
        interval = 3000;
        timerPeriod = 3000;
        steps.clear();
        EXPECT_TRUE(settings().apply(c.typed)) << c.typed;

        EXPECT_EQ(interval, c.value) << c.typed;
        EXPECT_EQ(timerPeriod, c.value) << c.typed;
        // The timer takes the period first; the saved file already holds the new interval.
        const std::string value = std::to_string(c.value);
        EXPECT_EQ(steps, (std::vector<std::string>{"timer " + value + " (interval 3000)",
                                                   "save (interval " + value + ")"}))
            << c.typed;
        EXPECT_TRUE(messages.infos.empty()) << c.typed;
    }
}

TEST_F(SettingsModelTest, TheNotificationChoiceTakesEffectWithTheIntervalOnly) {
    struct Case {
        bool before;
        bool ticked;
        const char* typed;
        bool after;
    };
    // Each case gives the stored choice, the box's tick, the typed interval and the choice
    // expected after apply.
    const Case cases[] = {
        {false, true, "3000", true},
        {true, false, "3000", false},
        {true, true, "100", true},
        // A refused interval changes nothing, the choice included.
        {false, true, "0", false},
        {true, false, "abc", true},
    };
    for (const Case& c : cases) {
        options.notifications = c.before;
        steps.clear();
        messages.infos.clear();
        // The model is built after options.notifications is set, so it opens showing that value.
        SettingsModel model = settings();
        // The box opens showing the setting.
        EXPECT_EQ(model.notifications(), c.before);
        model.setNotifications(c.ticked);
        EXPECT_EQ(options.notifications, c.before) << "nothing before 确定";
        model.apply(c.typed);
        EXPECT_EQ(options.notifications, c.after) << c.typed;
        // A refused interval saves nothing, so there is no save line to inspect.
        if (!steps.empty()) {
            // The file that is saved holds the new choice.
            EXPECT_EQ(steps.back().ends_with(", notifications)"), c.after) << c.typed;
        }
    }
}

TEST_F(SettingsModelTest, IntervalsOfZeroOrLessAreRefused) {
    // "-0" reads as 0 and "abc", "" and "  " have no digits, so each is refused like zero.
    for (const char* typed : {"0", "-5", "", "abc", "  ", "-0"}) {
        messages.infos.clear();
        EXPECT_FALSE(settings().apply(typed)) << typed;
        EXPECT_EQ(messages.infos, std::vector<std::string>{"间隔必须大于0"}) << typed;
        // Nothing is put into effect or saved when the interval is refused.
        EXPECT_TRUE(steps.empty()) << typed;
        EXPECT_EQ(interval, 3000) << typed;
        EXPECT_EQ(timerPeriod, 3000) << typed;
    }
}

TEST_F(SettingsModelTest, OpensWithTheCurrentDetectionSettings) {
    options.detection = DetectionSettings{false, 12};
    const SettingsModel model = settings();
    EXPECT_FALSE(model.immediateDetection());
    EXPECT_EQ(model.exitGraceText(), "12");
}

TEST_F(SettingsModelTest, WaitsOfZeroToAnHourAreAcceptedByTheSharedReading) {
    struct Case {
        const char* typed;
        std::int32_t seconds;
    };
    // No digits read as 0, which is no wait at all, as an empty box means.
    const Case cases[] = {{"0", 0},    {"", 0},       {"abc", 0},     {"5", 5},
                          {"12s", 12}, {" １０", 10}, {"3600", 3600}, {"+7", 7}};
    for (const Case& c : cases) {
        // Starting from {true, 30} and unticking immediate makes every case a real change, so the
        // detection callback always runs.
        options.detection = DetectionSettings{true, 30};
        steps.clear();
        SettingsModel model = settings();
        model.setImmediateDetection(false);
        model.setExitGraceText(c.typed);
        EXPECT_TRUE(model.apply("3000")) << c.typed;
        EXPECT_EQ(options.detection, (DetectionSettings{false, c.seconds})) << c.typed;
        // Put into effect before the file is written, so the file holds what runs.
        EXPECT_EQ(steps, (std::vector<std::string>{"timer 3000 (interval 3000)",
                                                   "detection off " + std::to_string(c.seconds),
                                                   "save (interval 3000)"}))
            << c.typed;
    }
}

TEST_F(SettingsModelTest, UnchangedDetectionSettingsAreNotPutIntoEffectAgain) {
    options.detection = DetectionSettings{true, 5};
    // The detection settings are the same as the model opened with, so no detection line is logged
    // between timer and save.
    EXPECT_TRUE(settings().apply("4000"));
    EXPECT_EQ(steps,
              (std::vector<std::string>{"timer 4000 (interval 3000)", "save (interval 4000)"}));
}

TEST_F(SettingsModelTest, WaitsBelowZeroOrAboveAnHourAreRefused) {
    // "-0005" reads as -5 and "99999999999" exceeds an hour (and a 32-bit int), so all four are
    // refused.
    for (const char* typed : {"-1", "3601", "99999999999", "-0005"}) {
        messages.infos.clear();
        SettingsModel model = settings();
        model.setExitGraceText(typed);
        model.setImmediateDetection(false);
        EXPECT_FALSE(model.apply("4000")) << typed;
        EXPECT_EQ(messages.infos, std::vector<std::string>{std::string(text::kExitGraceOutOfRange)})
            << typed;
        EXPECT_TRUE(steps.empty()) << typed;
        EXPECT_EQ(interval, 3000) << typed;
        // A refused wait leaves the detection settings as the fixture defaulted them, not as
        // typed.
        EXPECT_EQ(options.detection, DetectionSettings{}) << typed;
    }
}

TEST_F(SettingsModelTest, TheRefusalNamesTheLongestWait) {
    const std::string longest = std::to_string(DetectionSettings::kMaxExitGraceSeconds);
    // The message must contain the limit's decimal digits, so changing kMaxExitGraceSeconds
    // without the text fails here.
    EXPECT_NE(text::kExitGraceOutOfRange.find(longest), std::string_view::npos);
}

TEST_F(SettingsModelTest, ABadIntervalIsToldFirst) {
    SettingsModel model = settings();
    model.setExitGraceText("-1");
    // Both entries are bad; only the interval message appears, so the interval is checked before
    // the wait.
    EXPECT_FALSE(model.apply("0"));
    EXPECT_EQ(messages.infos, std::vector<std::string>{"间隔必须大于0"});
}

}  // namespace
}  // namespace vardex::testing
