#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <deque>
#include <vector>

#include "system/logon_task.h"
#include "ui_qt/message_boxes.h"

namespace vardex::testing {

// Records every message and answers questions from a script; a question nobody scripted fails
// the test (and is answered Cancel).
class FakeMessageBoxes final : public MessageBoxes {
public:
    QStringList infos;
    QStringList questions;
    std::deque<bool> answers;

    void info(const QString& text) override { infos << text; }
    bool confirm(const QString& text) override {
        questions << text;
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return false;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// A registration in memory that can be told to lack rights or to fail.
class FakeLogonBackend final : public LogonBackend {
public:
    bool registered = false;
    bool rights = true;
    bool fail = false;
    int changes = 0;

    bool hasRequiredRights() override { return rights; }
    bool isRegistered() override { return registered; }
    bool registerAtLogon() override { return change(true); }
    bool unregisterAtLogon() override { return change(false); }

private:
    bool change(bool to) {
        ++changes;
        if (fail) {
            return false;
        }
        registered = to;
        return true;
    }
};

}  // namespace vardex::testing
