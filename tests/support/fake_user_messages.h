#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/user_messages.h"

namespace vardex::testing {

// Records every message and answers questions from a script; a question nobody scripted fails
// the test (and is answered Cancel).
class FakeUserMessages final : public UserMessages {
public:
    std::vector<std::string> infos;
    std::vector<std::string> questions;
    // The default button of each question, in order.
    std::vector<DefaultButton> defaultButtons;
    std::deque<bool> answers;
    // Runs while a question is open, as events do while a real message box waits for the user.
    std::function<void()> whileAsking;

    void info(std::string_view text) override { infos.emplace_back(text); }
    bool confirm(std::string_view text, DefaultButton defaultButton) override {
        questions.emplace_back(text);
        defaultButtons.push_back(defaultButton);
        if (whileAsking) {
            whileAsking();
        }
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text;
            return false;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace vardex::testing
