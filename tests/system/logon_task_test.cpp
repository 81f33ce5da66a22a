#include "system/logon_task.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vardex {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class FakeBackend final : public LogonBackend {
public:
    bool rights = true;
    bool registered = false;
    bool succeeds = true;
    std::vector<std::string> calls;
    std::function<void()> duringChange;  // something that happens while the change runs

    bool hasRequiredRights() override { return rights; }
    bool isRegistered() override {
        calls.push_back("query");
        return registered;
    }
    bool registerAtLogon() override { return change("register", true); }
    bool unregisterAtLogon() override { return change("unregister", false); }

private:
    bool change(const char* name, bool target) {
        calls.push_back(name);
        if (duringChange) {
            duringChange();
        }
        if (succeeds) {
            registered = target;
        }
        return succeeds;
    }
};

class RecordingView final : public LogonTaskView {
public:
    std::vector<std::string> events;
    void setChecked(bool checked) override { events.push_back(checked ? "box on" : "box off"); }
    void showMessage(std::string_view text) override {
        events.push_back("message " + std::string(text));
    }
};

class LogonTaskSwitchTest : public ::testing::Test {
protected:
    LogonTaskSwitchTest() {
        auto backend = std::make_unique<FakeBackend>();
        m_backend = backend.get();
        m_switch = std::make_unique<LogonTaskSwitch>(std::move(backend));
    }
    FakeBackend* m_backend;
    std::unique_ptr<LogonTaskSwitch> m_switch;
    RecordingView m_view;
};

const std::string kRightsMessage = "message " + std::string(kLogonNeedsRightsMessage);
const std::string kFailedMessage = "message " + std::string(kLogonFailedMessage);

struct ClickCase {
    const char* name;
    bool rights;
    bool checkedAfterClick;
    bool succeeds;
    std::vector<std::string> calls;
    std::vector<std::string> events;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ClickCase& c, std::ostream* os) {
    *os << c.name;
}

class LogonClickTest : public LogonTaskSwitchTest,
                       public ::testing::WithParamInterface<ClickCase> {};

TEST_P(LogonClickTest, ActsAndSetsTheBoxBackOnlyWhenRefusedOrFailed) {
    const ClickCase& c = GetParam();
    m_backend->rights = c.rights;
    m_backend->succeeds = c.succeeds;
    m_switch->applyLogonTask(c.checkedAfterClick, m_view);
    EXPECT_THAT(m_backend->calls, ElementsAreArray(c.calls));
    EXPECT_THAT(m_view.events, ElementsAreArray(c.events));
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, LogonClickTest,
    ::testing::Values(
        // Without rights: the message first, the box back after it is closed, nothing runs.
        ClickCase{"TickWithoutRights", false, true, true, {}, {kRightsMessage, "box off"}},
        ClickCase{"UntickWithoutRights", false, false, true, {}, {kRightsMessage, "box on"}},
        ClickCase{"TickDone", true, true, true, {"register"}, {}},
        ClickCase{"UntickDone", true, false, true, {"unregister"}, {}},
        // A failure: the box back first, then the message.
        ClickCase{"TickFailed", true, true, false, {"register"}, {"box off", kFailedMessage}},
        ClickCase{"UntickFailed", true, false, false, {"unregister"}, {"box on", kFailedMessage}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogonTaskSwitchTest, QueryMirrorsTheRegistration) {
    EXPECT_FALSE(m_switch->queryLogonTask());
    m_backend->registered = true;
    EXPECT_TRUE(m_switch->queryLogonTask());
}

TEST_F(LogonTaskSwitchTest, ClickDuringARunningChangeIsSetBack) {
    // The registration keeps the window's events flowing; the user clicks the box again.
    m_backend->duringChange = [this] {
        m_backend->duringChange = nullptr;
        m_switch->applyLogonTask(false, m_view);
    };
    m_switch->applyLogonTask(true, m_view);
    EXPECT_THAT(m_backend->calls, ElementsAre("register"));
    EXPECT_THAT(m_view.events, ElementsAre("box on"));
    EXPECT_TRUE(m_backend->registered);

    // Once the first change is over, clicks work again.
    m_view.events.clear();
    m_switch->applyLogonTask(false, m_view);
    EXPECT_THAT(m_view.events, IsEmpty());
    EXPECT_FALSE(m_backend->registered);
}

TEST_F(LogonTaskSwitchTest, ClickDuringAFailingChangeEndsWithTheTruth) {
    m_backend->succeeds = false;
    m_backend->duringChange = [this] {
        m_backend->duringChange = nullptr;
        m_switch->applyLogonTask(false, m_view);
    };
    m_switch->applyLogonTask(true, m_view);
    EXPECT_THAT(m_view.events, ElementsAre("box on", "box off", kFailedMessage));
    EXPECT_FALSE(m_backend->registered);
}

TEST(LogonTaskSwitchNoBackendTest, ClicksFailAndQuerySaysNo) {
    LogonTaskSwitch logon(nullptr);
    RecordingView view;
    EXPECT_FALSE(logon.queryLogonTask());
    logon.applyLogonTask(true, view);
    EXPECT_THAT(view.events, ElementsAre("box off", kFailedMessage));
}

}  // namespace
}  // namespace vardex
