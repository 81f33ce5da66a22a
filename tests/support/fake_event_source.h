#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/process_events.h"

namespace vardex::testing {

// What the sources that a FakeEventSources made were told, and the way to make the live one
// report: `report()` does what the system's source does from its own thread.
struct FakeEventSourceState {
    int made = 0;
    bool live = false;
    std::vector<std::string> names;
    int namesGiven = 0;
    ProcessEventSource::Changed changed;

    void report() const {
        if (live && changed) {
            changed();
        }
    }
};

class FakeEventSource final : public ProcessEventSource {
public:
    explicit FakeEventSource(std::shared_ptr<FakeEventSourceState> state)
        : m_state(std::move(state)) {
        m_state->live = true;
    }
    ~FakeEventSource() override {
        m_state->live = false;
        m_state->changed = nullptr;
    }
    void watchNames(std::vector<std::string> names) override {
        m_state->names = std::move(names);
        ++m_state->namesGiven;
    }
    Method method() const override { return Method::SystemEvents; }

private:
    std::shared_ptr<FakeEventSourceState> m_state;
};

// A factory of fake sources for the application's parts.
class FakeEventSources {
public:
    std::shared_ptr<FakeEventSourceState> state = std::make_shared<FakeEventSourceState>();

    std::function<std::unique_ptr<ProcessEventSource>(ProcessEventSource::Changed)> factory() {
        return [state = state](ProcessEventSource::Changed changed) {
            ++state->made;
            state->changed = std::move(changed);
            return std::make_unique<FakeEventSource>(state);
        };
    }
};

}  // namespace vardex::testing
