#include "app/settings_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_user_messages.h"

namespace vardex::testing {
namespace {

class SettingsModelTest : public ::testing::Test {
protected:
    std::int32_t interval = 3000;
    std::int32_t timerPeriod = 3000;
    ConfigOptions options;
    FakeUserMessages messages;
    // What happened, in order, with the interval as each step saw it.
    std::vector<std::string> steps;

    SettingsModel settings() {
        return SettingsModel(SettingsServices{
            interval,
            [this](std::int32_t period) {
                timerPeriod = period;
                steps.push_back("timer " + std::to_string(period) + " (interval " +
                                std::to_string(interval) + ")");
            },
            [this] {
                steps.push_back("save (interval " + std::to_string(interval) +
                                (options.notifications ? ", notifications)" : ")"));
            },
            messages,
            options,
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
    const Case cases[] = {
        {"100", 100}, {"2500ms", 2500}, {"1e3", 1}, {" ４０００", 4000}, {"　+42", 42},
    };
    for (const Case& c : cases) {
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
        SettingsModel model = settings();
        // The box opens showing the setting.
        EXPECT_EQ(model.notifications(), c.before);
        model.setNotifications(c.ticked);
        EXPECT_EQ(options.notifications, c.before) << "nothing before 确定";
        model.apply(c.typed);
        EXPECT_EQ(options.notifications, c.after) << c.typed;
        if (!steps.empty()) {
            // The file that is saved holds the new choice.
            EXPECT_EQ(steps.back().ends_with(", notifications)"), c.after) << c.typed;
        }
    }
}

TEST_F(SettingsModelTest, IntervalsOfZeroOrLessAreRefused) {
    for (const char* typed : {"0", "-5", "", "abc", "  ", "-0"}) {
        messages.infos.clear();
        EXPECT_FALSE(settings().apply(typed)) << typed;
        EXPECT_EQ(messages.infos, std::vector<std::string>{"间隔必须大于0"}) << typed;
        EXPECT_TRUE(steps.empty()) << typed;
        EXPECT_EQ(interval, 3000) << typed;
        EXPECT_EQ(timerPeriod, 3000) << typed;
    }
}

}  // namespace
}  // namespace vardex::testing
